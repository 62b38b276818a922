#include "platform/linux/atspi/AtspiFocusedProcess.h"

#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/atspi/AtspiCallTime.h"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <utility>

namespace tavelle {

namespace {

// GTK 4 announces no first focus of a new window, only its activation; Qt tells both.
constexpr const char* events[] = {
    "object:state-changed:focused",
    "object:state-changed:active",
    "window:activate",
    "window:deactivate",
};

// Asked once at the start, before the switch is followed: short, so that no start waits long.
constexpr int statusTimeoutMs = 250;

} // namespace

AtspiFocusedProcess::~AtspiFocusedProcess() {
    status_.stop();
    stopListening();
}

bool AtspiFocusedProcess::open(std::function<void()> changed) {
    changed_ = std::move(changed);
    if (!status_.watch([this] { statusChanged(); }, statusTimeoutMs))
        return false;
    statusChanged();
    return true;
}

void AtspiFocusedProcess::statusChanged() {
    if (status_.isEnabled()) {
        listen();
        return;
    }
    // Switched off, applications stop telling: what was in front may be so no more.
    stopListening();
    processes_.clear();
    setProcess(0);
}

int32_t AtspiFocusedProcess::process() {
    if (!listener_ && status_.isEnabled() &&
        std::chrono::steady_clock::now() - triedAt_ >= retryAfter)
        listen();
    return pid_;
}

bool AtspiFocusedProcess::listen() {
    if (listener_)
        return true;
    triedAt_ = std::chrono::steady_clock::now();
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
            stopListening();
            return false;
        }
    }
    return true;
}

void AtspiFocusedProcess::stopListening() {
    if (!listener_)
        return;
    for (const char* event : events)
        atspi_event_listener_deregister(listener_, event, nullptr);
    g_object_unref(listener_);
    listener_ = nullptr;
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
        setProcess(*pid);
    else if (pid_ == *pid)
        setProcess(0);
}

void AtspiFocusedProcess::setProcess(int32_t pid) {
    if (std::exchange(pid_, pid) != pid && changed_)
        changed_();
}

} // namespace tavelle
