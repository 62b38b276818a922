#pragma once

#include "app/services/AccessWatch.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace tavelle {

// The welcome window: leads through switching access on and notices by itself while it is shown
// when access is there: at every notice of the access watch (once a second without one). In an
// input-method session (Wayland) it leads to the keyboard settings, where the user adds Tavelle's
// input source, instead, and offers accessibility for what needs it there.
class WelcomeModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAccess READ hasAccess NOTIFY changed)
    Q_PROPERTY(bool smartQuotesOn READ smartQuotesOn NOTIFY changed)
    Q_PROPERTY(bool hasAsked READ hasAsked NOTIFY changed)
    Q_PROPERTY(bool isInputMethodSession READ isInputMethodSession CONSTANT)
    Q_PROPERTY(bool isInputMethodServing READ isInputMethodServing NOTIFY changed)
    Q_PROPERTY(bool isAccessibilityOn READ isAccessibilityOn NOTIFY changed)

public:
    static constexpr int watchMilliseconds = 1000;
    // What the primary button does in the current state.
    enum class Primary { askForAccess, openPrivacySettings, openKeyboardSettings, close };

    struct Checks {
        std::function<bool()> isGranted;
        std::function<void()> askForAccess;
        std::function<bool()> isSmartQuotesOn;
        bool isInputMethodSession = false;
        // Tavelle's input sources are offered to the session's IBus daemon.
        std::function<bool()> isInputMethodServing = [] { return false; };
        // Tells when to ask the checks again; without one they are polled.
        AccessWatch* accessWatch = nullptr;
        // The accessibility bus is on: in an input-method session it tells the apps apart.
        std::function<bool()> isAccessibilityOn = [] { return false; };
    };

    explicit WelcomeModel(Checks checks, QObject* parent = nullptr);

    bool hasAccess() const { return hasAccess_; }
    bool smartQuotesOn() const { return smartQuotesOn_; }
    bool hasAsked() const { return hasAsked_; }
    bool isInputMethodSession() const { return checks_.isInputMethodSession; }
    bool isInputMethodServing() const { return inputMethodServing_; }
    bool isAccessibilityOn() const { return accessibilityOn_; }
    Primary primary() const;
    // Asks for access the first time; returns what the view has to do itself (open the
    // privacy or keyboard settings, close the window), or askForAccess when it was done here.
    Primary pressPrimary();
    // In an input-method session, where the primary button leads to the input source: asks
    // for accessibility at the user's word.
    void turnOnAccessibility();

    void startWatching();
    void stopWatching();
    bool isWatching() const { return timer_.isActive() || bool(watching_); }
    void checkOnce();

Q_SIGNALS:
    void changed();

private:
    Checks checks_;
    bool hasAccess_;
    bool smartQuotesOn_;
    bool inputMethodServing_;
    bool accessibilityOn_;
    bool hasAsked_ = false;
    QTimer timer_;
    QMetaObject::Connection watching_;
};

} // namespace tavelle
