/*
 * Keeps one program per session reachable by holding a well-known bus name with an object behind
 * it. The running program calls serve() once it is ready to answer; a second start can use the
 * static calls to see whether the name is held and to ask its holder for the settings window. The
 * request is answered first and carried out from the event loop afterwards.
 */
#include "platform/linux/session/SessionBusInstance.h"

#include "app/state/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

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

bool SessionBusInstance::serve() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object is registered before the name: as soon as the name is visible a caller may use
    // it, and the object must be there by then. Only slots marked scriptable are exported.
    if (!bus.registerObject(QString::fromLatin1(objectPath), this,
                            QDBusConnection::ExportScriptableSlots))
        return false;
    // Only the user's own processes reach the session bus, and the call only opens a window.
    if (!bus.registerService(QString::fromLatin1(serviceName))) {
        // Without the name the object is taken back, so that a failed call leaves nothing
        // registered.
        bus.unregisterObject(QString::fromLatin1(objectPath));
        return false;
    }
    serving_ = true;
    return true;
}

bool SessionBusInstance::isRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QString::fromLatin1(serviceName)).value();
}

bool SessionBusInstance::askRunningToOpenSettings() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The service name serves as the interface name too, and must match the D-Bus Interface class
    // info of this class.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(serviceName), QStringLiteral("OpenSettings"));
    // Waits up to five seconds. A reply says that the request was accepted, as the window is
    // opened only after it.
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SessionBusInstance::OpenSettings() {
    qCInfo(appLog, "Tavelle was started again: opening the settings window");
    // After the reply, so that the caller is not kept waiting by the window.
    QTimer::singleShot(0, this, [this] {
        // The timer has this object as its context, so the call is dropped if the instance is
        // destroyed before it fires.
        if (openSettings_)
            openSettings_();
    });
}

} // namespace tavelle
