#include "platform/linux/session/AccessibilityStatusWatch.h"

#include "app/state/Log.h"

#include <QDBusConnection>
#include <QDBusError>

namespace tavelle {

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");

} // namespace

AccessibilityStatusWatch::AccessibilityStatusWatch(QObject* parent) : AccessWatch(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (!bus.connect(busService, QStringLiteral("/org/a11y/bus"),
                     QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList))))
        qCWarning(appLog, "Cannot hear the accessibility bus's switch: %s",
                  qUtf8Printable(bus.lastError().message()));
    // The launcher starting or ending may switch accessibility with it.
    launcher_.setConnection(bus);
    launcher_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    launcher_.addWatchedService(busService);
    connect(&launcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &AccessibilityStatusWatch::notify);
}

void AccessibilityStatusWatch::propertiesChanged(const QString& interface, const QVariantMap&,
                                                 const QStringList&) {
    if (interface == statusInterface)
        notify();
}

} // namespace tavelle
