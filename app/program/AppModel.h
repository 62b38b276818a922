#pragma once

#include "app/services/AccessWatch.h"
#include "app/services/AppServices.h"
#include "app/services/TypingPlatform.h"
#include "app/state/AppRulesStore.h"
#include "app/state/DebugLog.h"
#include "app/state/LaunchEnvironment.h"
#include "app/state/SettingsStore.h"
#include "typing/AppInfo.h"
#include "typing/DecisionReport.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tavelle {

// Owns everything Tavelle runs: the stores, the debug log, the services, and a quote decider
// and key tap per key path (the X11 one, and the input method's where the program serves
// one), all on the same rules, settings and decision report. Waits for access (asking again
// whenever the access watch says it may have changed, or every 2 seconds without a watch),
// starts the X11 tap once access is there, goes back to waiting when the tap removes itself,
// follows the application in front and keeps the last decision. Main thread only.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAccess READ hasAccess NOTIFY hasAccessChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    // In an IBus/Wayland session no program may grab keys: Tavelle types through its IBus input
    // source, which the user adds in the desktop's keyboard settings, instead of through the
    // accessibility bus (the welcome window says so).
    Q_PROPERTY(bool isInputMethodSession READ isInputMethodSession CONSTANT)
    // Tavelle's IBus input sources are offered to the session's IBus daemon now (in any session).
    Q_PROPERTY(bool isInputMethodServing READ isInputMethodServing NOTIFY inputMethodServingChanged)

public:
    using AccessCheck = std::function<bool()>;

    struct Setup {
        LaunchEnvironment launch;
        std::shared_ptr<SettingsStore> settingsStore;
        std::shared_ptr<UserDefaults> defaults; // the launch's defaults store
        AppServices services;
        AccessCheck accessCheck;
        // What the key tap runs on, asked at each start; none while it cannot run.
        std::function<TypingPlatform*()> typing;
        int pollMilliseconds = 2000;
        // Tells when to ask the access check again; without one the check is polled.
        AccessWatch* accessWatch = nullptr;
    };

    explicit AppModel(Setup setup, QObject* parent = nullptr);
    ~AppModel() override;

    bool hasAccess() const { return hasAccess_; }
    bool isInputMethodSession() const { return isInputMethodSession_; }
    // Set once by the program before the windows open.
    void setInputMethodSession(bool on) { isInputMethodSession_ = on; }
    bool isInputMethodServing() const { return isInputMethodServing_; }
    void setInputMethodServing(bool on) {
        if (std::exchange(isInputMethodServing_, on) != on)
            Q_EMIT inputMethodServingChanged();
    }
    bool isRunning() const { return isRunning_; }
    const std::optional<DecisionReport>& lastDecision() const { return lastDecision_; }
    const std::optional<AppInfo>& currentApp() const { return currentApp_; }

    AppRulesStore& rulesStore() { return *rulesStore_; }
    SettingsStore& settingsStore() { return *settingsStore_; }
    DebugLog& debugLog() { return *debugLog_; }
    LoginItem& loginItem() { return *services_.loginItem; }
    AppUpdater& updater() { return *services_.updater; }
    AppDirectory& appDirectory() { return *services_.appDirectory; }
    ActiveAppObserver& activeApp() { return *services_.activeApp; }
    QuoteDecider* decider() const { return decider_.get(); }
    KeyTap* keyTap() const { return keyTap_.get(); }

    // Follows the front application and polls for access until the tap runs. Returns at
    // once in launch scenarios and under automation.
    void run();
    // Ends a waiting run.
    void cancelRun();
    // Waiting for access: on the watch, or on the poll.
    bool isPolling() const { return waiting_ || poll_.isActive(); }
    bool startTap();
    // The platform the X11 tap was made on is gone (the display went away): the tap stops and
    // it and its decider are dropped, so that the next start is made on the platform the
    // session gives then.
    void dropTap();
    // Releases the keyboard for good: the taps stop without a new run.
    void shutdown();

    // The input-method key path: a decider and key tap of its own on `platform`, which outlives
    // the model, running from now until shutdown beside the X11 one.
    bool startInputMethodTap(TypingPlatform& platform);
    QuoteDecider* inputMethodDecider() const { return inputMethodDecider_.get(); }
    KeyTap* inputMethodTap() const { return inputMethodTap_.get(); }

    void handleDecision(const DecisionReport& report);
    void handleFrontApplication(const AppInfo& app);
    void handleTapStopped();

Q_SIGNALS:
    void hasAccessChanged();
    void isRunningChanged();
    void inputMethodServingChanged();
    void lastDecisionChanged();
    void currentAppChanged();

private:
    void pollOnce();
    void setHasAccess(bool on);
    void setIsRunning(bool on);
    std::shared_ptr<QuoteDecider> makeDecider(TypingPlatform& platform);
    // Every decider follows the stores.
    void followStores();

    LaunchEnvironment launch_;
    std::shared_ptr<SettingsStore> settingsStore_;
    std::unique_ptr<AppRulesStore> rulesStore_;
    std::unique_ptr<DebugLog> debugLog_;
    AppServices services_;
    AccessCheck accessCheck_;
    std::function<TypingPlatform*()> typingProvider_;
    TypingPlatform* typing_ = nullptr;
    std::shared_ptr<QuoteDecider> decider_;
    std::shared_ptr<KeyTap> keyTap_;
    std::shared_ptr<QuoteDecider> inputMethodDecider_;
    std::shared_ptr<KeyTap> inputMethodTap_;
    QTimer poll_;
    AccessWatch* accessWatch_ = nullptr;
    bool waiting_ = false;
    bool platformLost_ = false; // dropTap: polled until a tap starts on the session's new one
    bool shutDown_ = false;

    bool hasAccess_ = false;
    bool isInputMethodSession_ = false;
    bool isInputMethodServing_ = false;
    bool isRunning_ = false;
    std::optional<DecisionReport> lastDecision_;
    std::optional<AppInfo> currentApp_;
};

} // namespace tavelle
