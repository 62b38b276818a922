#include "platform/linux/atspi/AtspiBusProcesses.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

namespace tavelle {

std::optional<int32_t> AtspiBusProcesses::processOf(AtspiAccessible* object,
                                                    const AtspiCallTime& time) {
    AtspiApplication* app = object ? ATSPI_OBJECT(object)->app : nullptr;
    if (!app || !app->bus_name)
        return std::nullopt;
    if (auto known = pids_.find(app->bus_name); known != pids_.end())
        return known->second;
    // libatspi asks the bus without a time limit: asked here with the time that is left.
    DBusConnection* bus = atspi_get_a11y_bus();
    const auto limit = time.arm();
    if (!bus || !limit)
        return std::nullopt;
    DBusMessage* message =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    if (!message)
        return std::nullopt;
    const char* name = app->bus_name;
    dbus_message_append_args(message, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(
        bus, message, AtspiCallTime::halfInMilliseconds(*limit), &error);
    dbus_message_unref(message);
    dbus_uint32_t pid = 0;
    const bool read =
        reply && dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID);
    if (reply)
        dbus_message_unref(reply);
    dbus_error_free(&error);
    if (!read)
        return std::nullopt;
    if (pids_.size() > 256)
        pids_.clear();
    pids_[app->bus_name] = static_cast<int32_t>(pid);
    return static_cast<int32_t>(pid);
}

AtspiAccessible* AtspiBusProcesses::applicationOf(int32_t pid, const AtspiCallTime& time) {
    // The first use reads the list of applications from the registry.
    if (!time.arm())
        return nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    AtspiAccessible* found = nullptr;
    // The second pass reads the list of applications afresh: one that registered late (Qt,
    // when the bus is switched on after it started) may be missing from what was read before.
    for (int pass = 0; pass < 2 && !found && time.arm(); ++pass) {
        if (pass == 1)
            atspi_accessible_clear_cache(desktop);
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(desktop, &error);
        for (gint i = 0; !error && i < count && !found && time.arm(); ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (error || !app)
                break;
            if (processOf(app, time) == pid)
                found = app;
            else
                g_object_unref(app);
        }
        if (error)
            g_error_free(error);
    }
    g_object_unref(desktop);
    return found;
}

void AtspiBusProcesses::dropExited(const std::function<bool(int32_t pid)>& exited) {
    std::erase_if(pids_, [&](const auto& entry) { return exited(entry.second); });
}

} // namespace tavelle
