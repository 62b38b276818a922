#include "platform/linux/x11/X11DeadKeyHold.h"

#include "platform/linux/x11/X11Timing.h"

#include <algorithm>

namespace tavelle {

void X11DeadKeyHold::begin(Clock::time_point now) {
    deadline_ = now + x11timing::deadKeyHandBack;
}

std::optional<std::chrono::milliseconds> X11DeadKeyHold::timeLeft(Clock::time_point now) const {
    if (!deadline_)
        return std::nullopt;
    // Rounded up: waking a moment early would find it not lapsed and sleep for nothing.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
    return std::max(left, std::chrono::milliseconds(0));
}

} // namespace tavelle
