#include "platform/linux/session/InputMethodTyping.h"

#include "app/state/AppRulesStore.h"
#include "app/state/Log.h"
#include "app/state/SettingsStore.h"
#include "platform/linux/XkbKeymaps.h"
#include "platform/linux/ibus/IBusEngineHost.h"
#include "platform/linux/wayland/KWinActiveWindow.h"
#include "platform/linux/wayland/SwayFocusedWindow.h"
#include "platform/linux/x11/X11Windows.h"
#include "recognizer/NgramRecognizer.h"

#include <QObject>
#include <cstdlib>
#include <cstring>

namespace tavelle {

namespace {

QuoteDecider::Platform withApps(const QuoteDecider::Platform& platform, AppLookup& apps) {
    return QuoteDecider::Platform{
        platform.accessibility,    platform.processes,          apps,        platform.clock,
        platform.keyboardLanguage, platform.preferredLanguages, platform.log};
}

} // namespace

bool InputMethodTyping::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::strcmp(type, "wayland") == 0)
        return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

InputMethodTyping::InputMethodTyping(AppRulesStore& rules, SettingsStore& settings,
                                     QuoteDecider::ReportCallback report)
    : rules_(rules), settings_(settings), focus_([this] { return frontProcess(); }),
      apps_(focus_, linux_.apps()),
      keys_(focus_, DeadKeys([this] { return keyboard_.keymap(); },
                             XkbKeymaps::composeTable(XkbKeymaps::composeLocale()))) {
    decider_ = std::make_unique<QuoteDecider>(
        withApps(linux_.deciderPlatform(accessibility_, keyboard_), apps_), makeLanguageDetector(),
        std::move(report));
    decider_->setRules(rules_.rules());
    decider_->setSettings(settings_.detection());
    rulesWatch_ = QObject::connect(&rules_, &AppRulesStore::rulesChanged,
                                   [this] { decider_->setRules(rules_.rules()); });
    settingsWatch_ = QObject::connect(&settings_, &SettingsStore::detectionChanged, [this] {
        decider_->setSettings(settings_.detection());
    });
    // The key source composes dead keys before the tap sees a key.
    tap_ =
        std::make_unique<KeyTap>(*decider_, keys_, injector_, DeadKeys({}, nullptr), &linux_.log());
}

InputMethodTyping::~InputMethodTyping() {
    QObject::disconnect(rulesWatch_);
    QObject::disconnect(settingsWatch_);
    host_.reset();
    tap_.reset();
}

bool InputMethodTyping::start(std::function<void(bool)> onServing) {
    if (host_)
        return host_->isServing();
    tap_->start();
    host_ = std::make_unique<IBusEngineHost>(focus_, keys_);
    host_->onServingChanged = [onServing = std::move(onServing)](bool serving) {
        qCInfo(appLog,
               serving ? "Serving Tavelle's input sources to IBus" : "The IBus daemon went away");
        if (onServing)
            onServing(serving);
    };
    if (!host_->start()) {
        qCWarning(appLog, "IBus cannot be used; Tavelle's input sources are not offered");
        return false;
    }
    return host_->isServing();
}

int32_t InputMethodTyping::frontProcess() {
    // On Wayland the active X window belongs to some X11 program, not to the focused field.
    // The compositor tells the focused window's process where it shares it (sway, KWin); else
    // the program the client names leads to a process of it.
    if (isWaylandSession()) {
        if (const int32_t pid = SwayFocusedWindow::process())
            return pid;
        if (const int32_t pid = KWinActiveWindow::process())
            return pid;
        InputContext* context = focus_.context();
        return context
                   ? InputMethodAppLookup::processOf(
                         InputMethodAppLookup::programOf(context->clientName()), linux_.processes())
                   : 0;
    }
    if (!windows_ || windows_->isBroken())
        windows_ = X11Windows::connect();
    if (!windows_)
        return 0;
    const std::optional<X11Windows::Window> active = windows_->activeWindow();
    const std::optional<int32_t> pid = active ? windows_->pid(*active) : std::nullopt;
    return pid.value_or(0);
}

} // namespace tavelle
