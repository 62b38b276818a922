#pragma once

#include <X11/Xlib.h>

namespace tavelle {

// Catches the X errors of the requests one connection sends while the trap lives, for the
// calls that can fail for reasons outside Tavelle (a key another client has grabbed, a window
// that just went away, a device that is gone). Errors outside any trap are reported on
// standard error, never silently dropped, and do not end the program.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* dpy);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server's answers to the requests so far; the first error code among them,
    // Success when none failed.
    int check();
    // The request code of that error.
    int failedRequest() const { return request_; }

private:
    static int dispatch(Display* dpy, XErrorEvent* error);

    Display* dpy_;
    unsigned long firstSerial_;
    int error_ = Success;
    int request_ = 0;
};

} // namespace tavelle
