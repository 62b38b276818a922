#pragma once

#include "typing/Accessibility.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace tavelle {

// The time a task's AT-SPI calls may take together. Within a key press it bounds every call; on
// the main loop (a slice) it only lets no call start after it, each call having perCall.
struct AtspiCallTime {
    using Steady = std::chrono::steady_clock;
    using Timeout = AccessibleElement::Timeout;

    Steady::time_point end;
    Timeout perCall;
    bool bindsCalls;

    static AtspiCallTime within(Timeout total) { return {Steady::now() + total, total, true}; }
    static AtspiCallTime startingUntil(Steady::time_point end, Timeout perCall) {
        return {end, perCall, false};
    }
    Timeout left() const {
        return std::max(Timeout::zero(), std::chrono::duration_cast<Timeout>(end - Steady::now()));
    }
    // Before every call: nothing once the time is up; else the call's time, given to libatspi.
    std::optional<Timeout> arm() const {
        const Timeout rest = left();
        if (rest <= Timeout::zero())
            return std::nullopt;
        const Timeout limit = bindsCalls ? std::min(perCall, rest) : perCall;
        limitNextCall(limit);
        return limit;
    }

    // Gives libatspi the timeout for one call: half of it, as libatspi may wait twice its
    // timeout, and no start-up allowance for new applications.
    static void limitNextCall(Timeout timeout);
    static int halfInMilliseconds(Timeout timeout) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
        return static_cast<int>(std::max<long long>(1, ms / 2));
    }
};

} // namespace tavelle
