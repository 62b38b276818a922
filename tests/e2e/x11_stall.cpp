// A key source whose sink stalls the main thread on every held key: the grab thread must pass
// the keys on by itself. Prints "ready" once the grabs are in place, and on SIGTERM how many
// held keys it was told it had answered too late.
#include "platform/linux/XkbKeymaps.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeySource.h"
#include "platform/linux/x11/X11KeyboardLayout.h"
#include "platform/linux/x11/X11WindowProcess.h"

#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

using namespace tavelle;

namespace {

class StallingSink final : public KeySink {
public:
    KeyVerdict keyDown(const KeyEvent& event) override {
        if (event.delivery != KeyDelivery::held)
            return KeyVerdict::pass;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return KeyVerdict::swallow;
    }
    void pointerDown() override {}
    void interrupted(KeySourceInterruption why) override {
        if (why == KeySourceInterruption::timeout)
            ++timeouts;
    }
    int timeouts = 0;
};

} // namespace

int main() {
    // Blocked before any thread starts, so that every thread leaves them to signalfd.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    XInitThreads();
    Display* core = XOpenDisplay(nullptr);
    if (!core)
        return 2;
    X11KeyboardLayout layout;
    X11KeyInjector injector;
    if (!layout.open(core) || !injector.open(core))
        return 3;
    X11WindowProcess processes(core);
    X11KeySource source(core, layout, injector, processes,
                        XkbKeymaps::composeTable(XkbKeymaps::composeLocale()));
    StallingSink sink;
    if (!source.start(sink))
        return 4;

    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        pollfd fds[2] = {{source.wakeFd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents)
            break;
        source.dispatch();
    }
    source.stop();
    injector.close();
    layout.close();
    XCloseDisplay(core);
    std::printf("timeouts %d\n", sink.timeouts);
    return 0;
}
