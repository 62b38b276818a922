#include "platform/linux/x11/X11OwnEvents.h"

#include "platform/linux/x11/X11Timing.h"

#include <algorithm>

namespace tavelle {

void X11OwnEvents::expect(uint32_t keycode, bool press, unsigned long original,
                          Clock::time_point now) {
    std::lock_guard lock(mutex_);
    posted_.push_back({keycode, press, original, now});
}

bool X11OwnEvents::take(uint32_t keycode, bool press, unsigned long* original,
                        Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // An event the server dropped after all never comes back.
    while (!posted_.empty() && now - posted_.front().when > x11timing::ownEventsReturn)
        posted_.pop_front();
    // The oldest posted event of this key: posts of two connections may come back interleaved.
    const auto found = std::find_if(posted_.begin(), posted_.end(), [&](const Posted& e) {
        return e.keycode == keycode && e.press == press;
    });
    if (found == posted_.end())
        return false;
    if (original)
        *original = found->original;
    posted_.erase(found);
    return true;
}

void X11OwnEvents::clear() {
    std::lock_guard lock(mutex_);
    posted_.clear();
}

} // namespace tavelle
