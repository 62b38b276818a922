#include "platform/linux/x11/X11HeldKey.h"

#include "platform/linux/x11/X11Timing.h"

#include <algorithm>

namespace tavelle {

X11HeldKey::X11HeldKey(uint64_t id, bool isDeadKey, Clock::time_point now)
    : id_(id), isDeadKey_(isDeadKey), deadline_(now + x11timing::watchdog),
      answerDeadline_(now + x11timing::claimedWatchdog) {}

bool X11HeldKey::hasLapsed(Clock::time_point now) const {
    return now >= (claimed_ ? answerDeadline_ : deadline_);
}

std::chrono::milliseconds X11HeldKey::timeLeft(Clock::time_point now) const {
    // Rounded up: waking a moment early would find it not lapsed and sleep for nothing.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        (claimed_ ? answerDeadline_ : deadline_) - now);
    return std::max(left, std::chrono::milliseconds(0));
}

} // namespace tavelle
