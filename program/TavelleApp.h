#pragma once

#include "app/models/AdvancedSettingsModel.h"
#include "app/models/AppModel.h"
#include "app/models/AppsSettingsModel.h"
#include "app/models/DebugLogModel.h"
#include "app/models/GeneralSettingsModel.h"
#include "app/models/PermissionsSettingsModel.h"
#include "app/models/WelcomeModel.h"
#include "ui/AboutDialog.h"
#include "ui/DebugLogWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayMenu.h"
#include "ui/WelcomeWindow.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace tavelle {

// The desktop program: every model created once, in the launch's order, and the windows over
// them. Closing a window ends nothing; quitting ends the event loop.
class TavelleApp : public QObject {
    Q_OBJECT

public:
    // What the program asks of the desktop session.
    struct Desktop {
        std::function<bool()> isGranted = {};
        // The user's consent to switching accessibility on; false when it could not be done.
        std::function<bool()> requestAccess = {};
        // Opens the desktop's accessibility (true) or keyboard (false) settings; false when the
        // desktop has none.
        std::function<bool(bool accessibility)> openSettingsPage = {};
        // The session runs on Wayland: Tavelle types through its IBus input source, which the
        // user adds in the desktop's keyboard settings.
        bool isInputMethodSession = false;
        // Tells when isGranted may answer otherwise; none: it is polled.
        AccessWatch* accessWatch = nullptr;
        // Brings a shown window to the front for a request made elsewhere, with that
        // request's activation token (startup id), which may be empty.
        std::function<void(QWidget* window, const QString& token)> activate = {};
        // The accessibility bus is switched on: in an input-method session all Tavelle needs of
        // it, to tell the applications apart. None: it never is.
        std::function<bool()> isAccessibilityOn = {};
    };

    struct Setup {
        LaunchEnvironment launch;
        std::shared_ptr<UserDefaults> defaults;
        AppServices services;
        std::function<TypingPlatform*()> typing;
        Desktop desktop;
        // Shows the tray icon; off in tests.
        bool showsTray = true;
    };

    explicit TavelleApp(Setup setup, QObject* parent = nullptr);
    ~TavelleApp() override;

    // Opens the windows the launch asks for and starts the model's run.
    void start(bool startedAtLogin);

    AppModel& model() { return *model_; }
    GeneralSettingsModel& general() { return *general_; }
    AppsSettingsModel& apps() { return *apps_; }
    PermissionsSettingsModel& permissions() { return *permissions_; }
    AdvancedSettingsModel& advanced() { return *advanced_; }
    DebugLogModel& debugLog() { return *debugLog_; }
    WelcomeModel& welcome() { return *welcome_; }
    bool showsWelcome() const { return showsWelcome_; }
    TrayMenu* tray() const { return tray_.get(); }

    // The token of a second start lets the desktop raise and focus the window.
    void openSettings(const QString& activationToken = {});
    void showDebugLog();
    void showAbout();
    void showWelcome();
    SettingsWindow* settingsWindow() const { return settings_; }
    DebugLogWindow* debugLogWindow() const { return debugLogWindow_; }
    WelcomeWindow* welcomeWindow() const { return welcomeWindow_; }
    AboutDialog* aboutDialog() const { return about_; }

private:
    void openSettingsPage(bool accessibility);
    void requestAccess();
    void requestLanguage();

    LaunchEnvironment launch_;
    std::shared_ptr<UserDefaults> defaults_;
    Desktop desktop_;
    bool showsTray_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<GeneralSettingsModel> general_;
    std::unique_ptr<AppsSettingsModel> apps_;
    std::unique_ptr<PermissionsSettingsModel> permissions_;
    std::unique_ptr<AdvancedSettingsModel> advanced_;
    std::unique_ptr<DebugLogModel> debugLog_;
    std::unique_ptr<WelcomeModel> welcome_;
    bool showsWelcome_ = false;
    std::unique_ptr<TrayMenu> tray_;
    QPointer<SettingsWindow> settings_;
    QPointer<DebugLogWindow> debugLogWindow_;
    QPointer<WelcomeWindow> welcomeWindow_;
    QPointer<AboutDialog> about_;
};

} // namespace tavelle
