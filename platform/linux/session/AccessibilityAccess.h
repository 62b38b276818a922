#pragma once

#include <QString>

namespace tavelle {

// What Tavelle needs of the session to do its job: a working X11 connection with the
// extensions the key tap uses (XInput 2, XTEST, XKB), and the accessibility bus switched on
// so that applications expose their text.
class AccessibilityAccess {
public:
    // Both; asked anew on every call.
    static bool isGranted();
    static bool hasX11InputAccess();
    // org.a11y.Status IsEnabled on the session bus.
    static bool isAccessibilityBusEnabled();
    // Turns the bus on (and GNOME's toolkit-accessibility key, where there is GNOME).
    // Applications started earlier may need a restart to expose their text.
    static bool enableAccessibilityBus();
};

} // namespace tavelle
