#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/AppLookup.h"

#include <string_view>

namespace tavelle {

// The application behind the focused field: by its process where the session tells it (the
// active window on X11), else by the program name the client gives the input method (what a
// Wayland session leaves an unprivileged program).
class InputMethodAppLookup final : public AppLookup {
public:
    InputMethodAppLookup(InputMethodFocus& focus, AppLookup& processes)
        : focus_(focus), processes_(processes) {}

    AppInfo appFor(int32_t pid) override;

    // "gtk3-im:gedit" gives "gedit"; empty for a client that names only its toolkit.
    static std::string programOf(std::string_view clientName);

private:
    InputMethodFocus& focus_;
    AppLookup& processes_;
};

} // namespace tavelle
