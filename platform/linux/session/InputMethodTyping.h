#pragma once

#include "app/services/TypingPlatform.h"
#include "app/state/UserDefaults.h"
#include "platform/linux/LinuxTypingPlatform.h"
#include "platform/linux/atspi/AtspiFocusedProcess.h"
#include "platform/linux/ibus/InputMethodAccessibility.h"
#include "platform/linux/ibus/InputMethodAppLookup.h"
#include "platform/linux/ibus/InputMethodFocus.h"
#include "platform/linux/ibus/InputMethodFrontProcess.h"
#include "platform/linux/ibus/InputMethodInjector.h"
#include "platform/linux/ibus/InputMethodKeySource.h"
#include "platform/linux/ibus/InputMethodKeyboard.h"

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>

namespace tavelle {

class IBusEngineHost;
class WaylandInputMethod;
class X11Windows;

// The input-method key path's platform: Tavelle's IBus engines served from this program, and
// what a key tap and decider on them type and read through (the program makes those, beside
// the X11 path's, on the same stores). Reaches the applications of Wayland sessions, where no
// program may grab keys or type into another's window.
class InputMethodTyping {
public:
    InputMethodTyping();
    ~InputMethodTyping();

    // What the input-method path's key tap runs on; lives as long as this object.
    TypingPlatform& typing() { return *platform_; }
    // Serves the engines to the session's IBus daemon, now or when it starts; onServing hears
    // whenever that changes. The key tap on typing() is started first. The engine the user
    // last chose of Tavelle's is kept in `state` (its name only), so that a later start
    // chooses it again where neither the daemon nor the desktop still names one.
    bool start(std::function<void(bool)> onServing = {}, std::shared_ptr<UserDefaults> state = {});
    // Instead of the IBus engines: Tavelle as the compositor's own input method on the
    // connection it handed over (the fd of WAYLAND_SOCKET). onLost hears when that connection
    // ends; the compositor starts its input method again.
    bool startWaylandInputMethod(int socket, std::function<void()> onLost);
    // The key in that store.
    static constexpr const char* rememberedEngineKey = "inputMethodEngine";
    // A Tavelle engine serves the focused field: the X11 key path stands aside.
    bool handlesFocus() const { return focus_.handlesFocus(); }

    // The session runs on Wayland: only the input method reaches its applications.
    static bool isWaylandSession();

private:
    int32_t frontProcess();
    // The application reads a deletion's count that reaches it as bytes.
    bool readsBytes(int32_t pid);

    LinuxTypingPlatform linux_;
    std::unique_ptr<X11Windows> windows_;
    AtspiFocusedProcess focused_;
    InputMethodFocus focus_;
    InputMethodKeyboard keyboard_{focus_};
    InputMethodAccessibility accessibility_{focus_};
    InputMethodInjector injector_{focus_, [this](int32_t pid) { return readsBytes(pid); }};
    InputMethodAppLookup apps_;
    InputMethodKeySource keys_;
    InputMethodFrontProcess waylandFront_;
    std::optional<TypingPlatform> platform_;
    std::unique_ptr<IBusEngineHost> host_;
    // The last process readsBytes answered for: the libraries a process maps stay, so its
    // memory maps are read once per process, not at every edit.
    struct CountUnit {
        int32_t pid = 0;
        std::optional<uint64_t> started;
        bool bytes = false;
    };
    std::optional<CountUnit> lastCountUnit_;
    std::unique_ptr<WaylandInputMethod> wayland_;
    std::unique_ptr<QSocketNotifier> waylandNotifier_;
    std::shared_ptr<UserDefaults> state_;
};

} // namespace tavelle
