// Holds the whole keyboard the way a password prompt does (an active grab on a window of its
// own) until it is ended. Prints "grabbed" once the grab is in place.
#include <X11/Xlib.h>
#include <cstdio>
#include <unistd.h>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 2;
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(dpy, window);
    XSync(dpy, False);
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (XGrabKeyboard(dpy, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
            GrabSuccess) {
            std::printf("grabbed\n");
            std::fflush(stdout);
            for (;;) {
                XEvent event;
                XNextEvent(dpy, &event);
            }
        }
        usleep(20000);
    }
    return 3;
}
