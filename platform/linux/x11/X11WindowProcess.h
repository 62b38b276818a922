#pragma once

#include <X11/Xlib.h>
#include <cstdint>

namespace tavelle {

// The process behind an X window: the server's record of the client that created it (X-Resource
// extension, exact for local clients), else the window's or an ancestor's _NET_WM_PID.
class X11WindowProcess {
public:
    explicit X11WindowProcess(Display* dpy);
    // 0 when unknown. The last answer is kept for the same window until forget().
    int32_t pidOf(Window window);
    // The focus moved: a window id may now name another window.
    void forget() { lastWindow_ = None; }

private:
    int32_t clientPid(Window window);
    int32_t wmPid(Window window);

    Display* dpy_;
    bool hasXRes_ = false;
    Atom netWmPid_ = None;
    Window lastWindow_ = None;
    int32_t lastPid_ = 0;
};

} // namespace tavelle
