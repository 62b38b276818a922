#include "platform/linux/session/AccessibilityAccess.h"

#include "app/state/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace tavelle {

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString statusInterface = QStringLiteral("org.a11y.Status");
constexpr int busTimeoutMilliseconds = 2000;

} // namespace

bool AccessibilityAccess::isGranted() {
    return hasX11InputAccess() && isAccessibilityBusEnabled();
}

bool AccessibilityAccess::hasX11InputAccess() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0, event = 0, error = 0;
    bool ok = XQueryExtension(display, "XInputExtension", &opcode, &event, &error);
    if (ok) {
        // XIQueryVersion takes the version the client speaks and overwrites it with the one the
        // server grants. 2.2 is offered, but a server that answers 2.0 passes too, since only the
        // major number is tested.
        int major = 2, minor = 2;
        ok = XIQueryVersion(display, &major, &minor) == Success && major >= 2;
    }
    int major = 0, minor = 0;
    ok = ok && XTestQueryExtension(display, &event, &error, &major, &minor);
    // The XTEST query has overwritten both numbers, and XkbQueryExtension reads them as the
    // library version the program was built with, so they are set anew.
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    ok = ok && XkbQueryExtension(display, &opcode, &event, &error, &major, &minor);
    XCloseDisplay(display);
    return ok;
}

bool AccessibilityAccess::isAccessibilityBusEnabled() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(busService, busPath, properties, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    // Blocks the calling thread for at most two seconds; an error or a timeout makes the reply
    // invalid and counts as switched off.
    QDBusReply<QVariant> reply = bus.call(get, QDBus::Block, busTimeoutMilliseconds);
    return reply.isValid() && reply.value().toBool();
}

bool AccessibilityAccess::enableAccessibilityBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage set =
        QDBusMessage::createMethodCall(busService, busPath, properties, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = bus.call(set, QDBus::Block, busTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCWarning(appLog, "The accessibility bus could not be switched on: %s",
                  qUtf8Printable(reply.errorMessage()));

    // GNOME and Xfce keep their own switches, which their settings show and the next login
    // reads: set, they agree with the bus.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (desktop.contains(QStringLiteral("GNOME"))) {
        const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (!gsettings.isEmpty())
            QProcess::execute(gsettings,
                              {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                               QStringLiteral("toolkit-accessibility"), QStringLiteral("true")});
    }
    if (desktop.contains(QStringLiteral("XFCE"))) {
        const QString xfconf = QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
        if (!xfconf.isEmpty())
            QProcess::execute(xfconf,
                              {QStringLiteral("-c"), QStringLiteral("xfce4-session"),
                               QStringLiteral("-p"),
                               QStringLiteral("/general/StartAssistiveTechnologies"),
                               QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("bool"),
                               QStringLiteral("-s"), QStringLiteral("true")});
    }
    return isAccessibilityBusEnabled();
}

} // namespace tavelle
