#include "platform/linux/atspi/AtspiChromiumTree.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

namespace tavelle {

namespace {

constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr size_t metLimit = 256;

// The application's toolkit name, asked of its root object within the time.
std::string toolkitOf(DBusConnection* bus, const char* busName, const AtspiCallTime& time) {
    const auto limit = time.arm();
    if (!limit)
        return {};
    DBusMessage* ask =
        dbus_message_new_method_call(busName, rootPath, "org.freedesktop.DBus.Properties", "Get");
    if (!ask)
        return {};
    const char* interface = "org.a11y.atspi.Application";
    const char* property = "ToolkitName";
    dbus_message_append_args(ask, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                             DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(
        bus, ask, AtspiCallTime::halfInMilliseconds(*limit), &error);
    dbus_message_unref(ask);
    std::string name;
    DBusMessageIter iter, variant;
    if (reply && dbus_message_iter_init(reply, &iter) &&
        dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&iter, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING) {
            const char* value = nullptr;
            dbus_message_iter_get_basic(&variant, &value);
            name = value ? value : "";
        }
    }
    if (reply)
        dbus_message_unref(reply);
    dbus_error_free(&error);
    return name;
}

} // namespace

bool AtspiChromiumTree::askFor(AtspiAccessible* object, const AtspiCallTime& time) {
    const AtspiApplication* app = object ? ATSPI_OBJECT(object)->app : nullptr;
    if (!app || !app->bus || !app->bus_name || met_.contains(app->bus_name))
        return false;
    const std::string toolkit = toolkitOf(app->bus, app->bus_name, time);
    if (toolkit.empty())
        return false; // no answer in time: asked again when it is met again
    if (met_.size() >= metLimit)
        met_.clear();
    met_.insert(app->bus_name);
    if (toolkit != "Chromium")
        return false;
    // The answer is not waited for: the request alone is what counts.
    DBusMessage* ask = dbus_message_new_method_call(app->bus_name, rootPath,
                                                    "org.a11y.atspi.Accessible", "GetAttributes");
    if (!ask)
        return false;
    dbus_message_set_no_reply(ask, TRUE);
    const bool sent = dbus_connection_send(app->bus, ask, nullptr);
    dbus_message_unref(ask);
    return sent;
}

} // namespace tavelle
