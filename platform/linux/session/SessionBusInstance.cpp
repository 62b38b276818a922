#include "platform/linux/session/SessionBusInstance.h"

#include "app/services/SingleInstance.h"
#include "app/state/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace tavelle {

namespace {

constexpr int callTimeoutMilliseconds = 5000;

} // namespace

SessionBusInstance::SessionBusInstance(std::function<void()> openSettings, QObject* parent)
    : QObject(parent), openSettings_(std::move(openSettings)) {}

SessionBusInstance::~SessionBusInstance() {
    // An instance that never took the name has nothing to give back.
    if (!serving_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(objectPath));
    bus.unregisterService(QString::fromLatin1(serviceName));
}

SessionBusInstance::Claim SessionBusInstance::serve() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Claim::noName;
    if (!bus.registerObject(QString::fromLatin1(objectPath), this,
                            QDBusConnection::ExportScriptableSlots))
        return Claim::noName;
    // Only the user's own processes reach the session bus, and the calls only open a window
    // and tell the displays.
    if (bus.registerService(QString::fromLatin1(serviceName))) {
        serving_ = true;
        return Claim::serving;
    }
    bus.unregisterObject(QString::fromLatin1(objectPath));
    if (!isRunning())
        return Claim::noName;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(serviceName), QStringLiteral("Displays"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMilliseconds);
    // One that does not say is taken for this session's: two typing at once is the worse fault.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return Claim::runningHere;
    return sameSession(sessionDisplays(), reply.arguments().constFirst().toStringList())
               ? Claim::runningHere
               : Claim::runningElsewhere;
}

QStringList SessionBusInstance::sessionDisplays() {
    return {SingleInstance::displayIdentity(qEnvironmentVariable("DISPLAY")),
            QFileInfo(qEnvironmentVariable("WAYLAND_DISPLAY")).fileName()};
}

bool SessionBusInstance::sameSession(const QStringList& mine, const QStringList& theirs) {
    const auto named = [](const QStringList& displays) {
        return std::any_of(displays.begin(), displays.end(),
                           [](const QString& display) { return !display.isEmpty(); });
    };
    if (!named(mine) || !named(theirs))
        return true;
    for (qsizetype i = 0; i < std::min(mine.size(), theirs.size()); ++i)
        if (!mine[i].isEmpty() && mine[i] == theirs[i])
            return true;
    return false;
}

QStringList SessionBusInstance::Displays() {
    return sessionDisplays();
}

bool SessionBusInstance::isRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(serviceName)).value();
}

bool SessionBusInstance::askRunningToOpenSettings(const QString& activationToken) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto ask = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
            QString::fromLatin1(serviceName), method);
        call.setArguments(arguments);
        return bus.call(call, QDBus::Block, callTimeoutMilliseconds);
    };
    QDBusMessage reply = ask(QStringLiteral("ShowSettings"), {activationToken});
    // A running Tavelle of an earlier version knows only OpenSettings.
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
        reply = ask(QStringLiteral("OpenSettings"), {});
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SessionBusInstance::isUsableToken(const QString& token) {
    // Launchers make short printable ids; anything else is not passed on to the display.
    if (token.size() > 512)
        return false;
    for (QChar ch : token)
        if (ch.unicode() < 0x21 || ch.unicode() > 0x7e)
            return false;
    return true;
}

void SessionBusInstance::OpenSettings() {
    ShowSettings({});
}

void SessionBusInstance::ShowSettings(const QString& activationToken) {
    qCInfo(appLog, "Tavelle was started again: opening the settings window");
    activationToken_ = isUsableToken(activationToken) ? activationToken : QString();
    // After the reply, so that the caller is not kept waiting by the window.
    QTimer::singleShot(0, this, [this] {
        if (openSettings_)
            openSettings_();
    });
}

} // namespace tavelle
