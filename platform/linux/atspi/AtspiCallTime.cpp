#include "platform/linux/atspi/AtspiCallTime.h"

#include <atspi/atspi.h>

namespace tavelle {

void AtspiCallTime::limitNextCall(Timeout timeout) {
    atspi_set_timeout(halfInMilliseconds(timeout), 0);
}

} // namespace tavelle
