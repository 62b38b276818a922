// tavelle: the desktop program. Follows the application in front, waits for the session's
// accessibility, and runs the key tap that types the right quotes.
#include "app/program/TavelleApp.h"
#include "app/services/MainAppLoginItem.h"
#include "app/services/SingleInstance.h"
#include "app/services/SystemSettings.h"
#include "app/state/AppIdentity.h"
#include "app/state/LaunchEnvironment.h"
#include "app/state/Log.h"
#include "platform/linux/ProcessMemory.h"
#include "platform/linux/session/AccessibilityAccess.h"
#include "platform/linux/session/AccessibilityStatusWatch.h"
#include "platform/linux/session/InputMethodTyping.h"
#include "platform/linux/session/JournalMessages.h"
#include "platform/linux/session/SessionBusInstance.h"
#include "platform/linux/session/X11TypingBackend.h"
#include "platform/linux/x11/X11Activation.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    const char byte = char(number);
    (void)!::write(signalPipe[1], &byte, 1);
}

void usage(std::FILE* out) {
    std::fprintf(out, "usage: tavelle [--help] [--version] [--autostart] [--ibus]\n\n"
                      "Types language-aware quotation marks in every application of the X11 "
                      "session.\nStarted again, it opens the settings of the running one.\n"
                      "--autostart: started at login; opens no window.\n"
                      "Serves its input sources to IBus; --ibus: started by the IBus daemon, "
                      "opens no window.\n"
                      "Logs go to the journal: journalctl --user -t tavelle\n");
}

// The user's language from the translations next to the program or in the build.
void installTranslations(QApplication& app) {
    static QTranslator own, qt;
    const QStringList folders{
        QDir(QCoreApplication::applicationDirPath()).filePath("../share/tavelle/translations"),
        QStringLiteral(TAVELLE_BUILD_TRANSLATIONS)};
    for (const QString& folder : folders)
        if (own.load(QLocale(), QStringLiteral("tavelle"), QStringLiteral("_"), folder)) {
            app.installTranslator(&own);
            break;
        }
    if (qt.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qt);
}

} // namespace

int main(int argc, char** argv) {
    using namespace tavelle;
    keepProcessMemoryPrivate();
    X11TypingBackend::prepareThreads();
    bool startedAtLogin = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tavelle %.*s\n", int(tavelleVersion.size()), tavelleVersion.data());
            return 0;
        }
        if (std::strcmp(argv[i], MainAppLoginItem::autostartArgument) == 0) {
            startedAtLogin = true;
            continue;
        }
        // The IBus daemon starts the program so when one of its input sources is chosen
        // while it is not running; like a start at login it only makes sure one runs.
        if (std::strcmp(argv[i], "--ibus") == 0) {
            startedAtLogin = true;
            continue;
        }
        // A session manager restoring a saved session (Qt's -session ID, as XFCE's restarts
        // it): Tavelle comes back by its autostart entry, when the user asked for that.
        if ((std::strcmp(argv[i], "-session") == 0 || std::strcmp(argv[i], "--session") == 0) &&
            i + 1 < argc)
            return 0;
        std::fprintf(stderr, "tavelle: unknown argument \"%s\"\n", argv[i]);
        usage(stderr);
        return 2;
    }

    // The launcher's activation token or startup id, read before Qt takes the latter away.
    const QString startupToken = qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN")
                                     ? qEnvironmentVariable("DESKTOP_STARTUP_ID")
                                     : qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    // Qt's X11 platform ends the program when its display goes away; in a Wayland session that
    // display is Xwayland's, which the desktop stops and starts on demand.
    const bool waylandWindows =
        InputMethodTyping::isWaylandSession() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (waylandWindows)
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    QApplication app(argc, argv);
    // Programs Tavelle starts (the desktop's settings) choose for themselves.
    if (waylandWindows)
        qunsetenv("QT_QPA_PLATFORM");
    // The name is the windows' WM_CLASS class, by which task bars group and label them, and the
    // application's name to assistive technology. No path derives from it.
    QCoreApplication::setApplicationName(QStringLiteral("Tavelle"));
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(tavelleVersion.data(), qsizetype(tavelleVersion.size())));
    QGuiApplication::setDesktopFileName(
        QString::fromLatin1(tavelleDesktopID.data(), qsizetype(tavelleDesktopID.size())));
    // Tavelle lives in the tray: closing its last window ends nothing.
    QApplication::setQuitOnLastWindowClosed(false);
    installJournalMessageHandler();
    installTranslations(app);

    // Taken before anything else starts: the display's lock, then the session bus's name.
    SingleInstance instance;
    SessionBusInstance busName;
    const bool locked = instance.acquire();
    const auto claim = locked ? busName.serve() : SessionBusInstance::Claim::runningHere;
    if (claim == SessionBusInstance::Claim::runningHere) {
        // Whoever starts Tavelle again wants to reach it: the running one opens its settings.
        // At login it only makes sure one runs.
        if (startedAtLogin ? SessionBusInstance::isRunning()
                           : SessionBusInstance::askRunningToOpenSettings(startupToken))
            return 0;
        std::fprintf(stderr, "tavelle: %s\n",
                     qUtf8Printable(locked ? QStringLiteral("Tavelle is already running in this "
                                                            "session and does not answer.")
                                           : instance.failure()));
        return 1;
    }
    // Saved sessions leave it out: a restore would start it beside the autostart entry's.
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app, [](QSessionManager& manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    });

    // SIGTERM, SIGINT and SIGHUP end the event loop from the main thread, so that the keyboard is
    // released by the same code that took it; "Quit Tavelle" ends the same loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr); // the session or terminal went away
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        (void)!::read(signalPipe[0], &byte, 1);
        qCInfo(appLog, "Signal %d: releasing the keyboard and quitting", int(byte));
        QCoreApplication::quit();
    });

    const LaunchEnvironment& launch = launchEnvironment();
    auto defaults = launchDefaults();
    // Made before the program and gone after it: the key tap runs on what it holds.
    std::unique_ptr<TypingBackend> backend = std::make_unique<X11TypingBackend>();
    TypingBackend* session = backend.get();
    // The input-method path: Tavelle's IBus engines, beside the X11 key path in every session.
    InputMethodTyping inputMethod;

    AccessibilityStatusWatch accessWatch;
    TavelleApp::Desktop desktop;
    desktop.accessWatch = &accessWatch;
    desktop.isGranted = [] { return AccessibilityAccess::isGranted(); };
    desktop.requestAccess = [] {
        return AccessibilityAccess::hasX11InputAccess() &&
               (AccessibilityAccess::isAccessibilityBusEnabled() ||
                AccessibilityAccess::enableAccessibilityBus());
    };
    desktop.openSettingsPage = [](bool accessibility) {
        return SystemSettings::open(accessibility ? SystemSettings::Page::accessibility
                                                  : SystemSettings::Page::keyboard);
    };
    desktop.isInputMethodSession = InputMethodTyping::isWaylandSession();
    desktop.activate = [](QWidget* window, const QString& token) {
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            X11Activation::activate(uint32_t(window->winId()), token.toStdString());
        } else if (QWindow* handle = window->windowHandle()) {
            // Qt's xdg-activation takes the token from the environment, once.
            if (!token.isEmpty())
                qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
            handle->requestActivate();
        }
    };
    TavelleApp program({launch, defaults, AppServices::forLaunch(launch, defaults, *backend),
                        [session] { return session->typing(); }, desktop});
    AppModel& model = program.model();
    // Both key paths decide on the model's stores and report to it; on the fields of a Tavelle
    // engine the X11 path stands aside.
    backend->keysHandledElsewhere = [&inputMethod] { return inputMethod.handlesFocus(); };
    if (launch.isNormal()) {
        model.startInputMethodTap(inputMethod.typing());
        inputMethod.start([&model](bool serving) { model.setInputMethodServing(serving); },
                          defaults);
    }
    // In a Wayland session the X display is Xwayland's, which comes and goes: the X11 path
    // starts again when it is back, the input-method path goes on meanwhile. (In an X11
    // session Qt's own connection ends the program with the display.)
    backend->onDisplayLost = [&model] { model.dropTap(); };
    backend->onAccessibilityLost = [&model] {
        if (KeyTap* tap = model.keyTap(); tap && tap->isRunning())
            tap->stop();
    };
    busName.setOpenSettings(
        [&program, &busName] { program.openSettings(busName.takeActivationToken()); });
    if (claim != SessionBusInstance::Claim::serving)
        qCWarning(appLog,
                  "Could not take the session-bus name %s: a second start cannot open "
                  "these settings",
                  SessionBusInstance::serviceName);

    qCInfo(appLog, "Tavelle %s started%s", qUtf8Printable(QCoreApplication::applicationVersion()),
           launch.isNormal() ? "" : " in a launch scenario");
    program.start(startedAtLogin);
    // A start that shows no window ends the launcher's feedback itself.
    if (QGuiApplication::platformName() == QStringLiteral("xcb") && !startupToken.isEmpty() &&
        !program.welcomeWindow() && !program.settingsWindow())
        X11Activation::finishStartup(startupToken.toStdString());
    const int status = QCoreApplication::exec();
    model.shutdown();
    qCInfo(appLog, "Tavelle stopped");
    return status;
}
