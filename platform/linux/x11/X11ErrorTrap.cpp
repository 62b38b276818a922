#include "platform/linux/x11/X11ErrorTrap.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace tavelle {

namespace {

// Never held while calling Xlib: the error handler runs under the connection's own lock.
std::mutex trapsMutex;
std::vector<X11ErrorTrap*> traps; // innermost last

} // namespace

int X11ErrorTrap::dispatch(Display* dpy, XErrorEvent* error) {
    {
        std::lock_guard lock(trapsMutex);
        for (auto it = traps.rbegin(); it != traps.rend(); ++it) {
            X11ErrorTrap& trap = **it;
            if (trap.dpy_ != dpy || error->serial < trap.firstSerial_)
                continue;
            if (trap.error_ == Success) {
                trap.error_ = error->error_code;
                trap.request_ = error->request_code;
            }
            return 0;
        }
    }
    // Not expected by anyone: worth a line, not the end of the program (Xlib's default).
    char text[128] = {};
    XGetErrorText(dpy, error->error_code, text, sizeof text);
    std::fprintf(stderr, "tavelle: X error not caught: %s (request %d.%d)\n", text,
                 error->request_code, error->minor_code);
    return 0;
}

X11ErrorTrap::X11ErrorTrap(Display* dpy) : dpy_(dpy), firstSerial_(NextRequest(dpy)) {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(&X11ErrorTrap::dispatch); });
    std::lock_guard lock(trapsMutex);
    traps.push_back(this);
}

X11ErrorTrap::~X11ErrorTrap() {
    check();
    std::lock_guard lock(trapsMutex);
    traps.erase(std::remove(traps.begin(), traps.end(), this), traps.end());
}

int X11ErrorTrap::check() {
    XSync(dpy_, False);
    std::lock_guard lock(trapsMutex);
    return error_;
}

} // namespace tavelle
