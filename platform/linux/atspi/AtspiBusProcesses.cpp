#include "platform/linux/atspi/AtspiBusProcesses.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

namespace tavelle {

namespace {

const char* busNameOf(AtspiAccessible* object) {
    const AtspiApplication* app = object ? ATSPI_OBJECT(object)->app : nullptr;
    return app ? app->bus_name : nullptr;
}

// Bus names come and go with applications; the memory stays small.
constexpr size_t rememberedNames = 256;

} // namespace

std::optional<int32_t> AtspiBusProcesses::known(AtspiAccessible* object) const {
    const char* name = busNameOf(object);
    if (!name)
        return std::nullopt;
    const auto entry = pids_.find(name);
    return entry == pids_.end() ? std::nullopt : std::optional<int32_t>(entry->second);
}

std::optional<int32_t> AtspiBusProcesses::ask(AtspiAccessible* object, int timeoutMs) {
    const char* name = busNameOf(object);
    if (!name)
        return std::nullopt;
    if (auto pid = known(object))
        return pid;
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus)
        return std::nullopt;
    DBusMessage* message =
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    if (!message)
        return std::nullopt;
    dbus_message_append_args(message, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, message, timeoutMs, &error);
    dbus_message_unref(message);
    dbus_uint32_t pid = 0;
    const bool read =
        reply && dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID);
    if (reply)
        dbus_message_unref(reply);
    dbus_error_free(&error);
    if (!read)
        return std::nullopt;
    if (pids_.size() > rememberedNames)
        pids_.clear();
    pids_[name] = static_cast<int32_t>(pid);
    return static_cast<int32_t>(pid);
}

} // namespace tavelle
