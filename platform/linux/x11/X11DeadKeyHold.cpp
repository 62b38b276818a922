#include "platform/linux/x11/X11DeadKeyHold.h"

namespace tavelle {

void X11DeadKeyHold::begin(Clock::time_point now) {
    since_ = now;
}

} // namespace tavelle
