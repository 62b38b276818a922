#include "platform/linux/processes/ProcessMemory.h"

#include <sys/prctl.h>

namespace tavelle {

bool keepProcessMemoryPrivate() {
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace tavelle
