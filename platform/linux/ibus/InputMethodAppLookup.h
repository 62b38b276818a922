#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/AppLookup.h"
#include "typing/ProcessTable.h"

#include <string_view>

namespace tavelle {

// The application behind the focused field: by its process where the session tells it (the
// active window on X11, a process running the program the client names on Wayland), else by
// the program name the client gives the input method.
class InputMethodAppLookup final : public AppLookup {
public:
    InputMethodAppLookup(InputMethodFocus& focus, AppLookup& processes)
        : focus_(focus), processes_(processes) {}

    AppInfo appFor(int32_t pid) override;

    // "gtk3-im:gedit" gives "gedit"; empty for a client that names only its toolkit.
    static std::string programOf(std::string_view clientName);
    // A process running the program so named (its executable's or first argument's file
    // name), the newest of several: they are all the same application. 0 when none runs.
    static int32_t processOf(std::string_view program, ProcessTable& processes);

private:
    InputMethodFocus& focus_;
    AppLookup& processes_;
};

} // namespace tavelle
