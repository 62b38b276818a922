#pragma once

#include "platform/linux/LinuxTypingPlatform.h"
#include "platform/linux/ibus/InputMethodAccessibility.h"
#include "platform/linux/ibus/InputMethodAppLookup.h"
#include "platform/linux/ibus/InputMethodFocus.h"
#include "platform/linux/ibus/InputMethodInjector.h"
#include "platform/linux/ibus/InputMethodKeySource.h"
#include "platform/linux/ibus/InputMethodKeyboard.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#include <QMetaObject>
#include <memory>

namespace tavelle {

class AppRulesStore;
class IBusEngineHost;
class SettingsStore;
class X11Windows;

// The input-method key path: Tavelle's IBus engines served from this program, with a key tap
// and a quote decider of their own on the program's rules, settings and decision report (the
// model's), so that the menu's last decision and the debug log show both paths. Reaches the
// applications of Wayland sessions, where no program may grab keys or type into another's window.
class InputMethodTyping {
public:
    InputMethodTyping(AppRulesStore& rules, SettingsStore& settings,
                      QuoteDecider::ReportCallback report);
    ~InputMethodTyping();

    // Serves the engines to the session's IBus daemon, now or when it starts; onServing hears
    // whenever that changes.
    bool start(std::function<void(bool)> onServing = {});
    // A Tavelle engine serves the focused field: the X11 key path stands aside.
    bool handlesFocus() const { return focus_.handlesFocus(); }
    KeyTap& keyTap() { return *tap_; }

    // The session runs on Wayland: only the input method reaches its applications.
    static bool isWaylandSession();

private:
    int32_t frontProcess();

    AppRulesStore& rules_;
    SettingsStore& settings_;
    LinuxTypingPlatform linux_;
    std::unique_ptr<X11Windows> windows_;
    InputMethodFocus focus_;
    InputMethodKeyboard keyboard_{focus_};
    InputMethodAccessibility accessibility_{focus_};
    InputMethodInjector injector_{focus_};
    InputMethodAppLookup apps_;
    InputMethodKeySource keys_;
    std::unique_ptr<QuoteDecider> decider_;
    std::unique_ptr<KeyTap> tap_;
    std::unique_ptr<IBusEngineHost> host_;
    QMetaObject::Connection rulesWatch_;
    QMetaObject::Connection settingsWatch_;
};

} // namespace tavelle
