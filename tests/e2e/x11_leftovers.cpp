// Prints what a Tavelle run may have left on the display: its master devices and keycodes
// that still carry one of its keysyms. Prints nothing when the display is clean.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <cstdio>
#include <string>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    int major = 2, minor = 2;
    if (XIQueryVersion(dpy, &major, &minor) == Success) {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(dpy, XIAllDevices, &count);
        for (int i = 0; i < count; ++i)
            if (std::string(info[i].name).rfind("Tavelle", 0) == 0)
                std::printf("device %s\n", info[i].name);
        XIFreeDeviceInfo(info);
    }
    int first = 0, last = 0, per = 0;
    XDisplayKeycodes(dpy, &first, &last);
    KeySym* map = XGetKeyboardMapping(dpy, first, last - first + 1, &per);
    const KeySym mine[] = {0x100201E, 0x100201C, 0x100201D, 0x100201A, 0x1002018, 0x1002019};
    for (int keycode = first; keycode <= last; ++keycode) {
        const KeySym* syms = map + (keycode - first) * per;
        // Tavelle maps a keycode to one keysym in every column it has.
        KeySym only = NoSymbol;
        bool single = true;
        for (int k = 0; k < per; ++k) {
            if (syms[k] == NoSymbol)
                continue;
            single = single && (only == NoSymbol || syms[k] == only);
            only = syms[k];
        }
        for (KeySym m : mine)
            if (single && only == m)
                std::printf("keycode %d\n", keycode);
    }
    XFree(map);
    XCloseDisplay(dpy);
    return 0;
}
