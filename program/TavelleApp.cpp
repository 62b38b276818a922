#include "program/TavelleApp.h"

#include "app/services/MailProgram.h"
#include "app/state/AppIdentity.h"
#include "app/state/Log.h"
#include "ui/AboutDialog.h"
#include "ui/DebugLogWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/TrayMenu.h"
#include "ui/WelcomeWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tavelle {

namespace {

void bringToFront(QWidget* window) {
    window->show();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

} // namespace

TavelleApp::TavelleApp(Setup setup, QObject* parent)
    : QObject(parent), launch_(std::move(setup.launch)), defaults_(std::move(setup.defaults)),
      desktop_(std::move(setup.desktop)), showsTray_(setup.showsTray) {
    // The application model on the launch's defaults, with the settings store it shares.
    auto settingsStore = std::make_shared<SettingsStore>(defaults_);
    model_ = std::make_unique<AppModel>(
        AppModel::Setup{launch_, settingsStore, defaults_, std::move(setup.services),
                        desktop_.isGranted, std::move(setup.typing), 2000, desktop_.accessWatch});
    model_->setInputMethodSession(desktop_.isInputMethodSession);
    // In a launch scenario accessibility is never on, whatever the session says.
    std::function<bool()> accessibilityOn = desktop_.isAccessibilityOn;
    if (launch_.scenario || !accessibilityOn)
        accessibilityOn = [] { return false; };
    model_->setAccessibilityOn(accessibilityOn());
    if (desktop_.accessWatch)
        connect(desktop_.accessWatch, &AccessWatch::changed, model_.get(),
                [this, accessibilityOn] { model_->setAccessibilityOn(accessibilityOn()); });
    // The General and Apps panes' models; the Apps pane offers the languages General lists.
    general_ = std::make_unique<GeneralSettingsModel>(model_->settingsStore(), model_->loginItem(),
                                                      model_->updater());
    apps_ = std::make_unique<AppsSettingsModel>(model_->rulesStore(), model_->appDirectory());
    apps_->setUsersLanguages([general = general_.get()] { return general->languages(); });
    // The Permissions pane's model: in a launch scenario access is never there, whatever the
    // session says.
    std::function<bool()> accessCheck = desktop_.isGranted;
    if (launch_.scenario)
        accessCheck = [] { return false; };
    permissions_ = std::make_unique<PermissionsSettingsModel>(accessCheck, desktop_.accessWatch);
    // The Advanced pane's and the debug-log window's models.
    advanced_ = std::make_unique<AdvancedSettingsModel>(model_->settingsStore());
    debugLog_ = std::make_unique<DebugLogModel>(model_->debugLog());
    // The welcome window's model. Linux desktops replace no quotes themselves, so Tavelle never
    // competes with them; the launch scenarios still show that row.
    const bool scenario = launch_.scenario.has_value();
    std::function<bool()> smartQuotes = [scenario] { return scenario; };
    welcome_ = std::make_unique<WelcomeModel>(WelcomeModel::Checks{
        accessCheck, [this] { requestAccess(); }, smartQuotes, desktop_.isInputMethodSession,
        [this] { return model_->isInputMethodServing(); }, desktop_.accessWatch,
        [this] { return model_->isAccessibilityOn(); }});
    for (auto signal : {&AppModel::inputMethodServingChanged, &AppModel::accessibilityOnChanged})
        connect(model_.get(), signal, welcome_.get(), [this] {
            if (welcome_->isWatching())
                welcome_->checkOnce();
        });
    // The welcome window greets a launch without access, and every input-method session.
    if (launch_.scenario)
        showsWelcome_ = *launch_.scenario == LaunchScenario::welcome;
    else
        showsWelcome_ =
            !launch_.automation && (desktop_.isInputMethodSession || !model_->hasAccess());
}

TavelleApp::~TavelleApp() {
    delete settings_;
    delete debugLogWindow_;
    delete welcomeWindow_;
    delete about_;
}

void TavelleApp::start(bool startedAtLogin) {
    // Access never comes in an input-method session: the how-to greets a start by the user,
    // not one at login or by the IBus daemon.
    if (desktop_.isInputMethodSession && !launch_.scenario && startedAtLogin)
        showsWelcome_ = false;
    UiActions actions;
    actions.openSettings = [this] { openSettings(); };
    actions.showAbout = [this] { showAbout(); };
    actions.showDebugLog = [this] { showDebugLog(); };
    actions.openAccessibilitySettings = [this] { openSettingsPage(true); };
    actions.openKeyboardSettings = [this] { openSettingsPage(false); };
    actions.requestAccess = [this] { requestAccess(); };
    actions.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    actions.quit = [] { QCoreApplication::quit(); };
    tray_ = std::make_unique<TrayMenu>(*model_, actions);
    if (showsTray_)
        tray_->icon().show();
    if (showsWelcome_)
        showWelcome();
    else if (showsTray_ && !startedAtLogin && !QSystemTrayIcon::isSystemTrayAvailable())
        // Without a tray there would be no way in at all.
        openSettings();
    // The model's run starts once the event loop does: it waits for access, then types.
    QTimer::singleShot(0, model_.get(), &AppModel::run);
}

void TavelleApp::openSettings(const QString& activationToken) {
    if (!settings_) {
        UiActions actions;
        actions.showDebugLog = [this] { showDebugLog(); };
        actions.openAccessibilitySettings = [this] { openSettingsPage(true); };
        actions.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
        actions.requestLanguage = [this] { requestLanguage(); };
        settings_ =
            new SettingsWindow({*general_, *apps_, *permissions_, *advanced_}, defaults_, actions);
    }
    bringToFront(settings_);
    // Qt's own request carries the time of its last event, which the window manager may take
    // for a window stealing the focus: the desktop is asked with the request's own.
    if (desktop_.activate)
        desktop_.activate(settings_, activationToken);
}

void TavelleApp::showDebugLog() {
    if (!debugLogWindow_)
        debugLogWindow_ = new DebugLogWindow(*debugLog_);
    bringToFront(debugLogWindow_);
}

void TavelleApp::showAbout() {
    if (!about_)
        about_ = new AboutDialog;
    bringToFront(about_);
}

void TavelleApp::showWelcome() {
    if (!welcomeWindow_) {
        UiActions actions;
        actions.openAccessibilitySettings = [this] { openSettingsPage(true); };
        actions.openKeyboardSettings = [this] { openSettingsPage(false); };
        actions.requestAccess = [this] { requestAccess(); };
        welcomeWindow_ = new WelcomeWindow(*welcome_, actions);
    }
    bringToFront(welcomeWindow_);
}

void TavelleApp::requestAccess() {
    if (launch_.scenario || launch_.automation)
        return;
    if (desktop_.requestAccess && desktop_.requestAccess()) {
        qCInfo(appLog, "Switched accessibility on at the user's request; applications started "
                       "before may need a restart to show their text");
        // A watch tells of it too, later; the windows show it now.
        if (desktop_.isAccessibilityOn)
            model_->setAccessibilityOn(desktop_.isAccessibilityOn());
        return;
    }
    // Nothing to switch (no X11 input extensions): the desktop's settings are the way.
    openSettingsPage(true);
}

void TavelleApp::requestLanguage() {
    if (!MailProgram::defaultHandler().isEmpty() &&
        QDesktopServices::openUrl(GeneralSettingsModel::requestLanguageUrl()))
        return;
    // Without a mail program the link would open a chooser of programs, or nothing.
    const QString address =
        QString::fromUtf8(tavelleSupportAddress.data(), qsizetype(tavelleSupportAddress.size()));
    auto* box = new QMessageBox(QMessageBox::Information, tr("Request Another Language"),
                                tr("Write to %1 and name the language you would like Tavelle to "
                                   "type quotes for.")
                                    .arg(address),
                                QMessageBox::NoButton, settings_);
    box->setObjectName(QStringLiteral("requestLanguageDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy = box->addButton(tr("Copy Address"), QMessageBox::ActionRole);
    box->addButton(QMessageBox::Close);
    // Copying leaves the box open, so that the user sees it happened.
    copy->disconnect();
    connect(copy, &QPushButton::clicked, box, [copy, address] {
        QGuiApplication::clipboard()->setText(address);
        copy->setText(tr("Address Copied"));
    });
    box->open();
}

void TavelleApp::openSettingsPage(bool accessibility) {
    if (desktop_.openSettingsPage && desktop_.openSettingsPage(accessibility))
        return;
    QMessageBox::information(
        nullptr, QStringLiteral("Tavelle"),
        accessibility ? tr("Tavelle found no accessibility settings of your desktop. Switch on "
                           "assistive technologies (accessibility) in your desktop’s settings, "
                           "or run: gsettings set org.gnome.desktop.interface "
                           "toolkit-accessibility true")
                      : tr("Tavelle found no keyboard settings of your desktop. Open them from "
                           "your desktop’s settings."));
}

} // namespace tavelle
