// Prints, with a monotonic clock in microseconds, every raw key press of a slave device and
// every key press delivered to one window, so that a script can time Tavelle's answer:
//   raw <us> <source device> <keycode>
//   key <us> <device> <source device> <keycode>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: keywatch WINDOW\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 2;
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(dpy, &major, &minor) != Success)
        return 2;
    const Window window = std::strtoul(argv[1], nullptr, 0);
    unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(rawBits, XI_RawKeyPress);
    XIEventMask raw{XIAllDevices, sizeof rawBits, rawBits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &raw, 1);
    unsigned char keyBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(keyBits, XI_KeyPress);
    XIEventMask keys{XIAllMasterDevices, sizeof keyBits, keyBits};
    XISelectEvents(dpy, window, &keys, 1);
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != GenericEvent || e.xcookie.extension != opcode ||
            !XGetEventData(dpy, &e.xcookie))
            continue;
        const long us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        if (e.xcookie.evtype == XI_RawKeyPress) {
            const auto* r = static_cast<XIRawEvent*>(e.xcookie.data);
            if (r->deviceid == r->sourceid)
                std::printf("raw %ld %d %d\n", us, r->sourceid, r->detail);
        } else {
            const auto* k = static_cast<XIDeviceEvent*>(e.xcookie.data);
            std::printf("key %ld %d %d %d\n", us, k->deviceid, k->sourceid, k->detail);
        }
        std::fflush(stdout);
        XFreeEventData(dpy, &e.xcookie);
    }
}
