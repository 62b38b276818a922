#pragma once

#include "platform/linux/x11/X11HeldKey.h"
#include "platform/linux/x11/X11KeyCommand.h"
#include "platform/linux/x11/X11KeyItem.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tavelle {

// What the grab thread and the main thread agree on about the keys the grab thread holds: the
// items handed out, the verdicts handed in, who owns a held key (the main thread once it
// claimed it, the grab thread once a deadline passed: never both), and the landing of
// BackSpaces. Knows no X connection: the grab thread carries out what it says. Safe from both
// threads.
class X11KeyHandshake {
public:
    using Clock = std::chrono::steady_clock;

    // A held key passed on without an answer.
    struct Lapse {
        uint64_t id = 0;
        uint32_t keycode = 0;
        // What stands for a dead key kept from the application, typed ahead of the key after it.
        std::vector<X11KeyInjector::Key> deadKey;
    };

    // Grab thread.
    void post(X11KeyItem item);
    // Holds `item` (a held key) from `now` on and posts it.
    void hold(const X11KeyItem& item, Clock::time_point now);
    bool isHolding() const;
    bool isHoldingDeadKey() const;
    std::deque<X11KeyCommand> takeCommands();
    // The grab thread carries out the verdict on `id`: false when it is not the key held (the
    // verdict was carried out already).
    bool answer(uint64_t id);
    void commandsApplied(size_t count);
    // A dead key is kept from the application: what stands for it (empty once that ended).
    void keepDeadKey(std::vector<X11KeyInjector::Key> standIn);
    // The held key, when a deadline passed with no answer on its way: from now on it is the
    // grab thread's to pass on.
    std::optional<Lapse> lapse(Clock::time_point now);
    // How long the grab thread may sleep before lapse() may answer; nullopt when nothing is held.
    std::optional<std::chrono::milliseconds> timeLeft(Clock::time_point now) const;
    // Waits until the main thread reported the landing of `id`'s BackSpaces, or `limit` passed;
    // `meanwhile` runs every `step`. Whether the field showed them carried out.
    bool awaitLanding(uint64_t id, std::chrono::milliseconds limit, std::chrono::milliseconds step,
                      const std::function<void()>& meanwhile);
    // Everything held is let go (the grab thread stops).
    void drop();

    // Main thread.
    std::deque<X11KeyItem> takeItems();
    // The main thread takes a held key over; false when the grab thread already let it go.
    bool claim(uint64_t id);
    // False when the grab thread let the key go meanwhile: the verdict must not be carried out.
    bool send(X11KeyCommand command);
    void landed(uint64_t id, bool seen);
    // Waits until the grab thread has carried out every verdict sent so far; false when that
    // took longer than `limit`.
    bool awaitCommands(std::chrono::milliseconds limit);

private:
    struct Held {
        X11HeldKey key;
        uint32_t keycode = 0;
        bool completes = false;
    };

    mutable std::mutex mutex_;
    std::deque<X11KeyItem> items_;
    std::deque<X11KeyCommand> commands_;
    std::optional<Held> held_;
    std::vector<X11KeyInjector::Key> deadKey_;
    uint64_t released_ = 0; // the last key a deadline let go
    uint64_t answered_ = 0; // the last key a verdict was sent for
    uint64_t sentCommands_ = 0;
    uint64_t appliedCommands_ = 0;
    std::condition_variable commandsApplied_;
    uint64_t landedId_ = 0;
    bool landingSeen_ = false;
    std::condition_variable landingReported_;
};

} // namespace tavelle
