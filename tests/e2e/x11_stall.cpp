// A key source whose sink stalls the main thread on every held key: the grab thread must pass
// the keys on by itself. Prints "ready" once the grabs are in place, and on SIGTERM how many
// held keys it was told it had answered too late. With "claimed", the sink answers at once (a
// BackSpace and the quote swallowed) and the main thread stalls after the key source claimed
// the key, reading the field to see the BackSpace land. With "dead", a dead key is let through
// at once and the key after it stalls.
#include "platform/linux/keyboard/XkbKeymaps.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeySource.h"
#include "platform/linux/x11/X11KeyboardLayout.h"
#include "platform/linux/x11/X11WindowProcess.h"
#include "typing/Accessibility.h"
#include "typing/Keysyms.h"

#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

using namespace tavelle;

namespace {

class StallingSink final : public KeySink {
public:
    enum class Stall { held, afterClaim, afterDeadKey };

    StallingSink(X11KeyInjector& injector, Stall stall) : injector_(injector), stall_(stall) {}

    KeyVerdict keyDown(const KeyEvent& event) override {
        if (event.delivery != KeyDelivery::held)
            return KeyVerdict::pass;
        if (stall_ == Stall::afterDeadKey) {
            if (!keysyms::isDead(event.keysym))
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            return KeyVerdict::pass;
        }
        if (stall_ == Stall::afterClaim) {
            injector_.noteTypedBefore(typedBefore_);
            injector_.pressBackspace();
            return KeyVerdict::swallow;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return KeyVerdict::swallow;
    }
    void pointerDown() override {}
    void interrupted(KeySourceInterruption why) override {
        if (why == KeySourceInterruption::timeout)
            ++timeouts;
    }
    int timeouts = 0;

private:
    X11KeyInjector& injector_;
    Stall stall_;
    std::string typedBefore_ = "a"; // what the field shows before the BackSpace
};

// A field read that takes longer than the second deadline of a claimed key.
class StallingAccessibility final : public Accessibility {
public:
    std::unique_ptr<AccessibleElement> focusedElement(int32_t, Timeout) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return nullptr;
    }
    std::optional<std::string> focusedWindow(int32_t, Timeout) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    const StallingSink::Stall stall = mode == "claimed" ? StallingSink::Stall::afterClaim
                                      : mode == "dead"  ? StallingSink::Stall::afterDeadKey
                                                        : StallingSink::Stall::held;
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
    StallingSink sink(injector, stall);
    StallingAccessibility accessibility;
    if (stall == StallingSink::Stall::afterClaim)
        source.readFieldsThrough(&accessibility);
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
