/*
 * Answers which process owns a window by asking the X-Resource extension first and reading
 * _NET_WM_PID from the window and its ancestors only when that gives nothing. The last window and
 * its pid are remembered, so repeated questions about one window cost no round trip until the
 * cache is forgotten. Zero stands for unknown throughout.
 */
#include "platform/linux/x11/X11WindowProcess.h"

#include "platform/linux/x11/X11ErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>

namespace tavelle {

X11WindowProcess::X11WindowProcess(Display* dpy) : dpy_(dpy) {
    int event = 0, error = 0, major = 1, minor = 2;
    // Client id queries came with version 1.2 of the extension; with anything older, clientPid()
    // returns 0 at once and only the property is used.
    hasXRes_ = XResQueryExtension(dpy_, &event, &error) && XResQueryVersion(dpy_, &major, &minor) &&
               (major > 1 || (major == 1 && minor >= 2));
    netWmPid_ = XInternAtom(dpy_, "_NET_WM_PID", False);
}

int32_t X11WindowProcess::pidOf(Window window) {
    if (window == None || window == PointerRoot)
        return 0;
    // An unknown pid is not served from the cache, so a window that sets its property late is
    // asked again.
    if (window == lastWindow_ && lastPid_ != 0)
        return lastPid_;
    int32_t pid = clientPid(window);
    if (pid == 0)
        pid = wmPid(window);
    lastWindow_ = window;
    lastPid_ = pid;
    return pid;
}

int32_t X11WindowProcess::clientPid(Window window) {
    if (!hasXRes_)
        return 0;
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(dpy_, 1, &spec, &count, &values) != Success)
        return 0;
    int32_t pid = 0;
    for (long i = 0; i < count && pid == 0; ++i)
        if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID)
            pid = XResGetClientPid(&values[i]);
    XResClientIdsDestroy(count, values);
    // Folds a negative result into 0, so that pidOf() falls through to wmPid().
    return pid > 0 ? pid : 0;
}

int32_t X11WindowProcess::wmPid(Window window) {
    // The window may be gone already (BadWindow): it then has no process.
    X11ErrorTrap trap(dpy_);
    // Up to the top level: a focus window inside a toolkit's frame carries no property itself.
    for (int depth = 0; window != None && depth < 8; ++depth) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, window, netWmPid_, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            // Xlib hands out format 32 data as an array of long, eight bytes each on 64-bit
            // systems, hence the cast to unsigned long. A property of another type comes back with
            // a count of 0 and is ignored.
            const int32_t pid = (format == 32 && count == 1)
                                    ? static_cast<int32_t>(*reinterpret_cast<unsigned long*>(data))
                                    : 0;
            XFree(data);
            if (pid > 0)
                return pid;
        }
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(dpy_, window, &root, &parent, &children, &childCount))
            return 0;
        if (children)
            XFree(children);
        // This window was the top level and has already been checked; the root is not asked, as it
        // stands for no single client.
        if (parent == root)
            return 0;
        window = parent;
    }
    return 0;
}

} // namespace tavelle
