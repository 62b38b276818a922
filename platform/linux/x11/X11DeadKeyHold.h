#pragma once

#include <chrono>
#include <optional>

namespace tavelle {

// A dead key the grab thread keeps from the application while it takes the key after it. It
// has its own time: when no key came by then, the dead key is handed to the application, which
// composes it with the next key itself.
class X11DeadKeyHold {
public:
    using Clock = std::chrono::steady_clock;

    void begin(Clock::time_point now);
    void end() { deadline_.reset(); }
    bool isPending() const { return deadline_.has_value(); }
    // The deadline passed while no key came.
    bool hasLapsed(Clock::time_point now) const { return deadline_ && now >= *deadline_; }
    // How long the grab thread may sleep before the deadline; nullopt when nothing is pending.
    std::optional<std::chrono::milliseconds> timeLeft(Clock::time_point now) const;

private:
    std::optional<Clock::time_point> deadline_;
};

} // namespace tavelle
