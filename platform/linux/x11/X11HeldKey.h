#pragma once

#include <chrono>
#include <cstdint>

namespace tavelle {

// A key press one of our grabs holds (the user's whole keyboard is frozen behind it) until the
// main thread answers. When nobody has taken it over by the watchdog's deadline, the grab
// thread passes it on by itself. Once the main thread claimed it, the main thread is typing the
// answer: the key then waits for that answer, for the user's queued keys must come after
// Tavelle's typing, never in the middle of it; but not for ever: a main thread stuck after its
// claim (a slow read, a stop in a debugger) must not keep the keyboard, and past a second,
// longer deadline the key is passed on all the same.
class X11HeldKey {
public:
    using Clock = std::chrono::steady_clock;

    X11HeldKey(uint64_t id, bool isDeadKey, Clock::time_point now);

    uint64_t id() const { return id_; }
    bool isDeadKey() const { return isDeadKey_; }
    void claim() { claimed_ = true; }
    bool isClaimed() const { return claimed_; }
    // Unclaimed past the watchdog's deadline, or claimed past the answer's: to be passed on
    // without an answer.
    bool hasLapsed(Clock::time_point now) const;
    // How long the grab thread may sleep before it must look again.
    std::chrono::milliseconds timeLeft(Clock::time_point now) const;

private:
    uint64_t id_;
    bool isDeadKey_;
    bool claimed_ = false;
    Clock::time_point deadline_;
    Clock::time_point answerDeadline_;
};

} // namespace tavelle
