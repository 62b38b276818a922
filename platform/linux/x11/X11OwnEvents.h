#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

namespace tavelle {

// The ledger of the key events Tavelle posted and has not seen come back yet: a raw event of
// Tavelle's XTest device that matches one of them is Tavelle's own. Safe from any thread.
class X11OwnEvents {
public:
    using Clock = std::chrono::steady_clock;

    // `original`: for a user's key posted again, the server time of the user's event.
    void expect(uint32_t keycode, bool press, unsigned long original, Clock::time_point now);
    // Whether the event is one posted (taken off the ledger when it is); `original` is set to
    // what expect() was given.
    bool take(uint32_t keycode, bool press, unsigned long* original, Clock::time_point now);
    void clear();

private:
    struct Posted {
        uint32_t keycode = 0;
        bool press = true;
        unsigned long original = 0;
        Clock::time_point when{};
    };

    std::mutex mutex_;
    std::deque<Posted> posted_;
};

} // namespace tavelle
