#pragma once

#include <chrono>

namespace tavelle {

// Time as the typing pipeline sees it; tests give one they can move.
class Clock {
public:
    virtual ~Clock() = default;
    // For budgets: never goes back.
    virtual std::chrono::steady_clock::time_point monotonicNow() = 0;
    // For caches and the resolver's memory: seconds since the Unix epoch; may jump.
    virtual double wallNow() = 0;

    // The real clocks.
    static Clock& system();
};

} // namespace tavelle
