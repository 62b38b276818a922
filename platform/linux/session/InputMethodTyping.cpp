#include "platform/linux/session/InputMethodTyping.h"

#include "app/state/Log.h"
#include "platform/linux/ibus/IBusEngineHost.h"
#include "platform/linux/ibus/InputMethodEngines.h"
#include "platform/linux/keyboard/LayoutLanguages.h"
#include "platform/linux/keyboard/XkbKeymaps.h"
#include "platform/linux/wayland/KWinActiveWindow.h"
#include "platform/linux/wayland/SwayFocusedWindow.h"
#include "platform/linux/wayland/WaylandInputMethod.h"
#include "platform/linux/x11/X11Windows.h"
#include "recognizer/NgramRecognizer.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tavelle {

namespace {

// Copies the platform with only the application lookup replaced. The values are given by position,
// so their order must follow the declaration of Platform.
QuoteDecider::Platform withApps(const QuoteDecider::Platform& platform, AppLookup& apps) {
    return QuoteDecider::Platform{
        platform.accessibility,    platform.processes,          apps,        platform.clock,
        platform.keyboardLanguage, platform.preferredLanguages, platform.log};
}

} // namespace

// Either sign is enough: with XDG_SESSION_TYPE at "x11" and WAYLAND_DISPLAY at "wayland-0" the
// session still counts as Wayland. An empty WAYLAND_DISPLAY counts as unset.
bool InputMethodTyping::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::strcmp(type, "wayland") == 0)
        return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

InputMethodTyping::InputMethodTyping()
    : focus_([this] { return frontProcess(); }), apps_(focus_, linux_.apps()),
      keys_(focus_, DeadKeys([this] { return keyboard_.keymap(); },
                             XkbKeymaps::composeTable(XkbKeymaps::composeLocale()))),
      // On Wayland the active X window belongs to some X11 program, not to the focused field.
      // What the session tells, in order: the compositor where it shares the focused window's
      // process (sway's IPC, KWin's scripting), the accessibility bus's focused element (every
      // session with accessibility on); then the program the client names.
      waylandFront_({[] { return SwayFocusedWindow::process(); },
                     [] { return KWinActiveWindow::process(); },
                     [this] { return focused_.process(); }},
                    linux_.processes()) {
    platform_.emplace(TypingPlatform{
        withApps(linux_.deciderPlatform(accessibility_, keyboard_), apps_),
        keys_,
        injector_,
        // The key source composes dead keys before the tap sees a key.
        [] { return DeadKeys({}, nullptr); },
        makeLanguageDetector,
        &linux_.log(),
    });
}

InputMethodTyping::~InputMethodTyping() {
    waylandNotifier_.reset();
    wayland_.reset();
    host_.reset();
}

bool InputMethodTyping::readsBytes(int32_t pid) {
    const std::optional<uint64_t> started = linux_.processes().startTime(pid);
    if (lastCountUnit_ && lastCountUnit_->pid == pid && lastCountUnit_->started == started)
        return lastCountUnit_->bytes;
    // Over KWin's text-input GTK 4.8 reads the protocol's bytes as characters; GTK 3 and Qt
    // read bytes.
    const bool bytes = wayland_ ? InputMethodInjector::gtkVersion(pid) != 4
                                : InputMethodInjector::isGtk3Process(pid);
    lastCountUnit_ = CountUnit{pid, started, bytes};
    return bytes;
}

bool InputMethodTyping::startWaylandInputMethod(int socket, std::function<void()> onLost) {
    if (host_ || wayland_)
        return false;
    focused_.open();
    // KWin's keymap names its layouts by xkeyboard-config's descriptions.
    const LayoutLanguages* layouts = linux_.layoutLanguages();
    wayland_ = std::make_unique<WaylandInputMethod>(
        focus_, keys_, [layouts](std::string_view name) -> std::optional<LayoutName> {
            return layouts ? layouts->describedAs(name) : std::nullopt;
        });
    wayland_->onFocusChanged = [](bool focused) {
        qCInfo(appLog, focused ? "A field has the input method's focus"
                                : "The field lost the input method's focus");
    };
    if (!wayland_->connect(socket)) {
        qCWarning(appLog, "The compositor offers Tavelle no input method on its connection");
        wayland_.reset();
        return false;
    }
    waylandNotifier_ = std::make_unique<QSocketNotifier>(wayland_->fd(), QSocketNotifier::Read);
    QObject::connect(waylandNotifier_.get(), &QSocketNotifier::activated, waylandNotifier_.get(),
                     [this, onLost = std::move(onLost)] {
                         if (wayland_->dispatch())
                             return;
                         qCWarning(appLog, "The compositor closed the input method's connection");
                         waylandNotifier_->setEnabled(false);
                         if (onLost)
                             onLost();
                     });
    qCInfo(appLog, "Serving as the compositor's input method");
    return true;
}

bool InputMethodTyping::start(std::function<void(bool)> onServing,
                              std::shared_ptr<UserDefaults> state) {
    if (host_)
        return host_->isServing();
    if (isWaylandSession())
        focused_.open([this] {
            focus_.frontChanged();
            if (const int32_t pid = focused_.process())
                linux_.log().write("KeyTap", "The accessibility bus names pid " +
                                                 std::to_string(pid) + " in front");
        });
    host_ = std::make_unique<IBusEngineHost>(focus_, keys_);
    host_->onServingChanged = [onServing = std::move(onServing)](bool serving) {
        qCInfo(appLog,
               serving ? "Serving Tavelle's input sources to IBus" : "The IBus daemon went away");
        if (onServing)
            onServing(serving);
    };
    host_->onChosenAgain = [](const std::optional<std::string>& engine) {
        if (engine)
            qCInfo(appLog, "Chose the input source %s again", engine->c_str());
        else
            qCInfo(appLog, "No input source of Tavelle's to choose again");
    };
    state_ = std::move(state);
    if (state_) {
        const QString key = QString::fromLatin1(rememberedEngineKey);
        host_->rememberedEngine = [this, key] {
            return state_->value(key).toString().toStdString();
        };
        host_->onGlobalEngineChanged = [this, key](const std::string& engine) {
            const std::optional<std::string> remember =
                InputMethodEngines::toRemember(engine, IBusEngineHost::defaultEngineNames());
            if (!remember || *remember == state_->value(key).toString().toStdString())
                return;
            if (remember->empty() ? !state_->remove(key)
                                  : !state_->setValue(key, QString::fromStdString(*remember)))
                qCWarning(appLog, "Could not store which input source was chosen");
            else if (remember->empty())
                qCInfo(appLog, "Forgot the input source: IBus now uses %s", engine.c_str());
            else
                qCInfo(appLog, "Remembered the input source %s for the next start", engine.c_str());
        };
    }
    if (!host_->start()) {
        qCWarning(appLog, "IBus cannot be used; Tavelle's input sources are not offered");
        return false;
    }
    return host_->isServing();
}

int32_t InputMethodTyping::frontProcess() {
    if (isWaylandSession()) {
        InputContext* context = focus_.context();
        return waylandFront_.find(context ? context->clientName() : std::string());
    }
    // On X11 the active window is the application in front.
    if (!windows_ || windows_->isBroken())
        windows_ = X11Windows::connect();
    if (!windows_)
        return 0;
    const std::optional<X11Windows::Window> active = windows_->activeWindow();
    const std::optional<int32_t> pid = active ? windows_->pid(*active) : std::nullopt;
    return pid.value_or(0);
}

} // namespace tavelle
