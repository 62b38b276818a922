#pragma once

#include <chrono>
#include <optional>

namespace tavelle {

// A dead key the grab thread keeps from the application while it takes the key after it with
// a keyboard grab. Pure state; the grab thread carries it out.
class X11DeadKeyHold {
public:
    using Clock = std::chrono::steady_clock;

    void begin(Clock::time_point now);
    void end() { since_.reset(); }
    bool isPending() const { return since_.has_value(); }

private:
    std::optional<Clock::time_point> since_;
};

} // namespace tavelle
