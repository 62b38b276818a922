#include "platform/linux/x11/X11FocusWatch.h"

#include "platform/linux/x11/X11ErrorTrap.h"
#include "platform/linux/x11/X11Timing.h"

namespace tavelle {

X11FocusWatch::X11FocusWatch(Display* dpy, int userPointer, std::atomic<Window>& shared)
    : dpy_(dpy), root_(DefaultRootWindow(dpy)), shared_(shared) {
    selectGrabNotices(root_, true);
    if (userPointer >= 0) {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(dpy_, userPointer, &count);
        if (count > 0)
            userKeyboard_ = info[0].attachment;
        XIFreeDeviceInfo(info);
    }
    // Focus events on the root tell when the focus comes from or falls back to it (a
    // focused window that is destroyed sends nothing itself).
    XSelectInput(dpy_, root_, PropertyChangeMask | FocusChangeMask);
    netActiveWindow_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
}

bool X11FocusWatch::refresh() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy_, &focus, &revert);
    if (focus == PointerRoot)
        focus = root_;
    if (focus == focus_)
        return false;
    ++serial_;
    {
        // Either window may be gone already; a later focus event or check finds the next one.
        X11ErrorTrap trap(dpy_);
        if (focus_ != None && focus_ != root_) {
            XSelectInput(dpy_, focus_, NoEventMask);
            selectGrabNotices(focus_, false);
        }
        if (focus != None && focus != root_) {
            XSelectInput(dpy_, focus, FocusChangeMask | StructureNotifyMask);
            selectGrabNotices(focus, true);
        }
    }
    focus_ = focus;
    shared_ = focus;
    return true;
}

bool X11FocusWatch::handle(const XEvent& event) {
    switch (event.type) {
    case FocusIn:
    case FocusOut:
        ++serial_;
        return refresh();
    case PropertyNotify:
        return event.xproperty.atom == netActiveWindow_ && refresh();
    case DestroyNotify:
    case UnmapNotify:
        // A focus window that goes away sends no focus event of its own.
        return refresh();
    default:
        return false;
    }
}

// Another client's keyboard grab shows as the user's keyboard focus leaving for the grab, and
// coming back when it ends: told without taking the keyboard. Only the user's master keyboard
// counts (Tavelle's own master says nothing about it).
void X11FocusWatch::noticeGrab(const XIFocusOutEvent& event) {
    if (userKeyboard_ >= 0 && event.deviceid != userKeyboard_)
        return;
    if (event.evtype == XI_FocusOut && event.mode == XINotifyGrab)
        othersGrab_ = true;
    else if (event.evtype == XI_FocusIn && event.mode == XINotifyUngrab)
        othersGrab_ = false;
}

bool X11FocusWatch::recheck(Clock::time_point now) {
    if (!inputSinceCheck_ || now - lastCheck_ < x11timing::focusRecheck)
        return false;
    const bool moved = refresh();
    lastCheck_ = Clock::now();
    inputSinceCheck_ = false;
    return moved;
}

void X11FocusWatch::selectGrabNotices(Window window, bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_FocusIn);
    XISetMask(bits, XI_FocusOut);
    XIEventMask mask{XIAllMasterDevices, on ? static_cast<int>(sizeof bits) : 0, bits};
    XISelectEvents(dpy_, window, &mask, 1);
}

} // namespace tavelle
