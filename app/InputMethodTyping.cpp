/*
 * Connects an IBus engine host to the quote decider by way of a key tap. The constructor builds
 * decider and tap and keeps the decider's rules and detection settings in step with the model's
 * stores; start() then brings up the tap and the host. Host and tap share keys_, and focus_ asks
 * frontProcess() for the process in front.
 */
#include "app/InputMethodTyping.h"

#include "app/AppModel.h"
#include "app/Log.h"
#include "app/X11Windows.h"
#include "platform/linux/XkbKeymaps.h"
#include "platform/linux/ibus/IBusEngineHost.h"
#include "recognizer/NgramRecognizer.h"

#include <QPointer>
#include <cstdlib>
#include <cstring>

namespace tavelle {

namespace {

// The values are positional and must follow the order in which Platform takes them; only the app
// lookup is exchanged.
QuoteDecider::Platform withApps(const QuoteDecider::Platform& platform, AppLookup& apps) {
    return QuoteDecider::Platform{platform.accessibility,    platform.processes,
                                  apps,                      platform.clock,
                                  platform.keyboardLanguage, platform.preferredLanguages,
                                  platform.log};
}

} // namespace

// Either variable is enough: a non-empty WAYLAND_DISPLAY counts even when XDG_SESSION_TYPE says
// x11.
bool InputMethodTyping::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::strcmp(type, "wayland") == 0)
        return true;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

InputMethodTyping::InputMethodTyping(AppModel& model)
    : model_(model), focus_([this] { return frontProcess(); }), apps_(focus_, linux_.apps()),
      keys_(focus_, DeadKeys([this] { return keyboard_.keymap(); },
                             XkbKeymaps::composeTable(XkbKeymaps::composeLocale()))) {
    // QPointer becomes null when the model is destroyed, so a report that arrives later is
    // dropped.
    QPointer<AppModel> reportTo(&model_);
    decider_ = std::make_unique<QuoteDecider>(
        withApps(linux_.deciderPlatform(accessibility_, keyboard_), apps_), makeLanguageDetector(),
        [reportTo](const DecisionReport& report) {
            if (reportTo)
                reportTo->handleDecision(report);
        });
    // The current values are handed over once here, because the signals connected below tell only
    // of later changes.
    decider_->setRules(model_.rulesStore().rules());
    decider_->resolver().setSettings(model_.settingsStore().detection());
    QObject::connect(&model_.rulesStore(), &AppRulesStore::rulesChanged, &model_,
                     [this] { decider_->setRules(model_.rulesStore().rules()); });
    QObject::connect(&model_.settingsStore(), &SettingsStore::detectionChanged, &model_, [this] {
        decider_->resolver().setSettings(model_.settingsStore().detection());
    });
    // The key source composes dead keys before the tap sees a key.
    tap_ = std::make_unique<KeyTap>(*decider_, keys_, injector_, DeadKeys({}, nullptr),
                                    &linux_.log());
}

InputMethodTyping::~InputMethodTyping() {
    // The host goes before the tap, since it delivers through the keys_ the tap is built on.
    host_.reset();
    tap_.reset();
}

bool InputMethodTyping::start() {
    // A repeated call starts nothing again, even after a failed start; it only asks the existing
    // host.
    if (host_)
        return host_->isServing();
    tap_->start();
    host_ = std::make_unique<IBusEngineHost>(focus_, keys_);
    if (!host_->start()) {
        qCWarning(appLog, "IBus cannot be used; Tavelle's input sources are not offered");
        return false;
    }
    if (host_->isServing())
        qCInfo(appLog, "Serving Tavelle's input sources to IBus");
    return host_->isServing();
}

int32_t InputMethodTyping::frontProcess() {
    // On Wayland the active X window belongs to some X11 program, not to the focused field.
    if (isWaylandSession())
        return 0;
    // Connects on the first call and again after the connection broke. If that fails, windows_
    // stays null and the next call tries once more.
    if (!windows_ || windows_->isBroken())
        windows_ = X11Windows::connect();
    if (!windows_)
        return 0;
    const std::optional<X11Windows::Window> active = windows_->activeWindow();
    const std::optional<int32_t> pid = active ? windows_->pid(*active) : std::nullopt;
    // 0 stands for an unknown process, here when there is no active window or it has no pid.
    return pid.value_or(0);
}

} // namespace tavelle
