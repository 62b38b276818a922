// tavelle: the desktop program. Follows the application in front, waits for the session's
// accessibility, and runs the key tap that types the right quotes.
#include "app/program/AppModel.h"
#include "app/services/SingleInstance.h"
#include "app/state/AppIdentity.h"
#include "app/state/LaunchEnvironment.h"
#include "app/state/Log.h"
#include "platform/linux/ProcessMemory.h"
#include "platform/linux/session/AccessibilityAccess.h"
#include "platform/linux/session/JournalMessages.h"
#include "platform/linux/session/X11TypingBackend.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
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
    std::fprintf(out, "usage: tavelle [--help] [--version]\n\n"
                      "Types language-aware quotation marks in every application of the X11 "
                      "session.\nLogs go to the journal: journalctl --user -t tavelle\n");
}

} // namespace

int main(int argc, char** argv) {
    using namespace tavelle;
    keepProcessMemoryPrivate();
    X11TypingBackend::prepareThreads();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tavelle %.*s\n", int(tavelleVersion.size()), tavelleVersion.data());
            return 0;
        }
        std::fprintf(stderr, "tavelle: unknown argument \"%s\"\n", argv[i]);
        usage(stderr);
        return 2;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavelle"));
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(tavelleVersion.data(), qsizetype(tavelleVersion.size())));
    installJournalMessageHandler();

    SingleInstance instance;
    if (!instance.acquire()) {
        std::fprintf(stderr, "tavelle: %s\n", qUtf8Printable(instance.failure()));
        return 1;
    }

    // SIGTERM, SIGINT and SIGHUP end the event loop from the main thread, so that the keyboard is
    // released by the same code that took it.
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
    auto settings = std::make_shared<SettingsStore>(defaults);
    // Made before the model and gone after it: the key tap runs on what it holds.
    std::unique_ptr<TypingBackend> backend = std::make_unique<X11TypingBackend>();
    TypingBackend* session = backend.get();

    AppModel::Setup setup{launch,
                          settings,
                          defaults,
                          AppServices::forLaunch(launch, defaults, *backend),
                          [] { return AccessibilityAccess::isGranted(); },
                          [session] { return session->typing(); }};
    AppModel model(std::move(setup));
    backend->onDisplayLost = [&model] {
        if (KeyTap* tap = model.keyTap(); tap && tap->isRunning())
            tap->stop();
    };

    if (launch.isNormal() && !model.hasAccess() && AccessibilityAccess::hasX11InputAccess() &&
        !AccessibilityAccess::isAccessibilityBusEnabled()) {
        if (AccessibilityAccess::enableAccessibilityBus())
            qCInfo(appLog, "Switched the accessibility bus on; applications started before may "
                           "need a restart to show their text");
    }
    qCInfo(appLog, "Tavelle %s started%s", qUtf8Printable(QCoreApplication::applicationVersion()),
           launch.isNormal() ? "" : " in a launch scenario");

    QTimer::singleShot(0, &model, &AppModel::run);
    const int status = QCoreApplication::exec();
    model.shutdown();
    qCInfo(appLog, "Tavelle stopped");
    return status;
}
