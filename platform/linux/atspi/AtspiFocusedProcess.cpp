#include "platform/linux/atspi/AtspiFocusedProcess.h"

#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/atspi/AtspiCallTime.h"
#include "platform/linux/atspi/AtspiStatus.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

namespace tavelle {

namespace {

// GTK 4 announces no first focus of a new window, only its activation; Qt tells both.
constexpr const char* events[] = {
    "object:state-changed:focused",
    "object:state-changed:active",
    "window:activate",
    "window:deactivate",
};

// Asked at most once per retry, on a field's focus: short, so that no key waits long.
constexpr int statusTimeoutMs = 250;

bool accessibilityEnabled() {
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!session)
        return false;
    const bool enabled = AtspiStatus::askEnabled(session, statusTimeoutMs);
    g_object_unref(session);
    return enabled;
}

} // namespace

AtspiFocusedProcess::~AtspiFocusedProcess() {
    if (!listener_)
        return;
    for (const char* event : events)
        atspi_event_listener_deregister(listener_, event, nullptr);
    g_object_unref(listener_);
}

bool AtspiFocusedProcess::open() {
    if (listener_)
        return true;
    triedAt_ = std::chrono::steady_clock::now();
    if (!accessibilityEnabled())
        return false;
    // Once per process, as the key path's reader does: libatspi counts its own starts.
    if (atspi_init() > 1)
        return false;
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus)
        return false;
    listener_ = atspi_event_listener_new(&AtspiFocusedProcess::onEvent, this, nullptr);
    for (const char* event : events) {
        GError* error = nullptr;
        if (!atspi_event_listener_register(listener_, event, &error)) {
            if (error)
                g_error_free(error);
            for (const char* other : events)
                atspi_event_listener_deregister(listener_, other, nullptr);
            g_object_unref(listener_);
            listener_ = nullptr;
            return false;
        }
    }
    return true;
}

int32_t AtspiFocusedProcess::process() {
    if (!listener_ && std::chrono::steady_clock::now() - triedAt_ >= retryAfter)
        open();
    return pid_;
}

void AtspiFocusedProcess::onEvent(AtspiEvent* event, void* self) {
    if (event && event->source && event->type) {
        const bool window = g_str_has_prefix(event->type, "window:");
        const bool gained =
            window ? g_str_has_prefix(event->type, "window:activate") : event->detail1 != 0;
        static_cast<AtspiFocusedProcess*>(self)->changed(event->source, gained);
    }
    if (event)
        g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiFocusedProcess::changed(AtspiAccessible* source, bool gained) {
    const std::optional<int32_t> pid = processes_.processOf(source, AtspiCallTime::within(askTime));
    if (!pid || *pid <= 0)
        return;
    // Applications hear of the focus each on its own: the one that lost it may say so after
    // the one that gained it.
    if (gained)
        pid_ = *pid;
    else if (pid_ == *pid)
        pid_ = 0;
}

} // namespace tavelle
