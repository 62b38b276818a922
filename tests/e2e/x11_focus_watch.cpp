// Watches one window's focus events the way its toolkit sees them. Prints "watching" once in
// place; when its standard input ends, prints how many times the focus left the window for a
// keyboard grab ("grabs N").
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 2;
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XSelectInput(dpy, window, FocusChangeMask);
    XSync(dpy, False);
    std::printf("watching\n");
    std::fflush(stdout);
    int grabs = 0;
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == FocusOut && event.xfocus.mode == NotifyGrab)
                ++grabs;
        }
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents) {
            char byte;
            if (read(0, &byte, 1) <= 0)
                break;
        }
    }
    std::printf("grabs %d\n", grabs);
    return 0;
}
