#include "platform/linux/atspi/AtspiStatus.h"

#include <gio/gio.h>
#include <utility>

namespace tavelle {

namespace {

constexpr const char* launcherName = "org.a11y.Bus";
constexpr const char* launcherPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";

} // namespace

AtspiStatus::~AtspiStatus() {
    stop();
}

bool AtspiStatus::askEnabled(GDBusConnection* bus, int timeoutMs) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, launcherName, launcherPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", statusInterface, "IsEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, &error);
    bool enabled = false;
    if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        enabled = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                  g_variant_get_boolean(value);
        if (value)
            g_variant_unref(value);
        g_variant_unref(reply);
    }
    if (error)
        g_error_free(error);
    return enabled;
}

bool AtspiStatus::watch(std::function<void()> changed, int timeoutMs) {
    stop();
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
        if (error)
            g_error_free(error);
        enabled_ = false;
        return false;
    }
    changed_ = std::move(changed);
    // Followed before it is asked: a change in between is not lost. Any sender: the launcher
    // may be restarted under another unique name.
    propertiesSignal_ = g_dbus_connection_signal_subscribe(
        bus_, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", launcherPath,
        statusInterface, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer self) {
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
                return;
            GVariant* properties = g_variant_get_child_value(parameters, 1);
            gboolean enabled = FALSE;
            if (g_variant_lookup(properties, "IsEnabled", "b", &enabled))
                static_cast<AtspiStatus*>(self)->set(enabled);
            g_variant_unref(properties);
        },
        this, nullptr);
    // The launcher going away takes the accessibility bus with it; one that comes (back) is
    // asked without waiting for it.
    cancellable_ = g_cancellable_new();
    nameWatch_ = g_bus_watch_name_on_connection(
        bus_, launcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection* bus, const gchar*, const gchar*, gpointer self) {
            auto* me = static_cast<AtspiStatus*>(self);
            g_dbus_connection_call(
                bus, launcherName, launcherPath, "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", statusInterface, "IsEnabled"), G_VARIANT_TYPE("(v)"),
                G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, me->cancellable_,
                [](GObject* source, GAsyncResult* result, gpointer self) {
                    GError* error = nullptr;
                    GVariant* reply =
                        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                    // Cancelled: the status is gone, self with it.
                    if (error) {
                        const bool cancelled =
                            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
                        g_error_free(error);
                        if (!cancelled)
                            static_cast<AtspiStatus*>(self)->set(false);
                        return;
                    }
                    GVariant* value = nullptr;
                    g_variant_get(reply, "(v)", &value);
                    const bool enabled = value &&
                                         g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                                         g_variant_get_boolean(value);
                    if (value)
                        g_variant_unref(value);
                    g_variant_unref(reply);
                    static_cast<AtspiStatus*>(self)->set(enabled);
                },
                me);
        },
        [](GDBusConnection*, const gchar*, gpointer self) {
            static_cast<AtspiStatus*>(self)->set(false);
        },
        this, nullptr);
    enabled_ = askEnabled(bus_, timeoutMs);
    return true;
}

void AtspiStatus::stop() {
    if (!bus_)
        return;
    if (propertiesSignal_)
        g_dbus_connection_signal_unsubscribe(bus_, propertiesSignal_);
    if (nameWatch_)
        g_bus_unwatch_name(nameWatch_);
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    cancellable_ = nullptr;
    propertiesSignal_ = nameWatch_ = 0;
    g_object_unref(bus_);
    bus_ = nullptr;
    changed_ = nullptr;
}

void AtspiStatus::set(bool enabled) {
    if (std::exchange(enabled_, enabled) == enabled)
        return;
    // A copy: what it calls may stop the watch, which lets go of changed_.
    if (const auto changed = changed_)
        changed();
}

} // namespace tavelle
