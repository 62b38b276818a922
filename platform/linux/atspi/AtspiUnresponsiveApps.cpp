#include "platform/linux/atspi/AtspiUnresponsiveApps.h"

#include "platform/linux/atspi/AtspiCallTime.h"

#include <atspi/atspi.h>
#include <dbus/dbus.h>

namespace tavelle {

namespace {

// A call that fails after most of its time ran out was a timeout, not a refusal.
constexpr double timedOutShare = 0.8;

struct PingTarget {
    std::weak_ptr<std::unordered_set<int32_t>> unresponsive;
    int32_t pid;
};

} // namespace

void AtspiUnresponsiveApps::callEnded(int32_t pid, AtspiAccessible* object, bool failed,
                                      std::chrono::steady_clock::duration took, Timeout timeout) {
    // libatspi was given half the time; a failure after most of that is the app not answering.
    const auto given = std::chrono::milliseconds(AtspiCallTime::halfInMilliseconds(timeout));
    if (failed && took >= std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              given * timedOutShare))
        mark(pid, object);
}

void AtspiUnresponsiveApps::mark(int32_t pid, AtspiAccessible* object) {
    if (!pids_->insert(pid).second)
        return;
    // A ping without a time limit: its answer (whatever it says) shows the application is back.
    AtspiApplication* app = object ? ATSPI_OBJECT(object)->app : nullptr;
    DBusMessage* ping =
        app && app->bus && app->bus_name
            ? dbus_message_new_method_call(app->bus_name, "/org/a11y/atspi/accessible/root",
                                           "org.freedesktop.DBus.Peer", "Ping")
            : nullptr;
    DBusPendingCall* pending = nullptr;
    if (!ping ||
        !dbus_connection_send_with_reply(app->bus, ping, &pending, DBUS_TIMEOUT_INFINITE) ||
        !pending) {
        if (ping)
            dbus_message_unref(ping);
        pids_->erase(pid); // cannot watch it: do not write it off
        return;
    }
    dbus_message_unref(ping);
    auto* target = new PingTarget{pids_, pid};
    dbus_pending_call_set_notify(
        pending,
        [](DBusPendingCall* call, void* data) {
            auto* target = static_cast<PingTarget*>(data);
            if (auto unresponsive = target->unresponsive.lock())
                unresponsive->erase(target->pid);
            dbus_pending_call_unref(call);
        },
        target, [](void* data) { delete static_cast<PingTarget*>(data); });
}

} // namespace tavelle
