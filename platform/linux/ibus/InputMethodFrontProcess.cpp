/*
 * Takes the first source that gives a positive pid with a known start time, else looks for a
 * process by the client's program name.
 */
#include "platform/linux/ibus/InputMethodFrontProcess.h"

#include "platform/linux/ibus/InputMethodAppLookup.h"

namespace tavelle {

int32_t InputMethodFrontProcess::find(std::string_view clientName) const {
    for (const Source& source : sources_)
        if (const int32_t pid = source ? source() : 0; pid > 0 && processes_.startTime(pid))
            return pid;
    return InputMethodAppLookup::processOf(InputMethodAppLookup::programOf(clientName), processes_);
}

} // namespace tavelle
