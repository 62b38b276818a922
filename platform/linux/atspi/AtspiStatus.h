#pragma once

#include <functional>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;

namespace tavelle {

// Whether the session's accessibility is switched on (org.a11y.Status IsEnabled of the bus
// launcher org.a11y.Bus), followed from the launcher's PropertiesChanged signal and from the
// name's owner, so that asking costs no call. Main thread (the GLib main loop) only.
class AtspiStatus {
public:
    AtspiStatus() = default;
    ~AtspiStatus();
    AtspiStatus(const AtspiStatus&) = delete;
    AtspiStatus& operator=(const AtspiStatus&) = delete;

    // Starts following, and asks once (a blocking call of at most timeoutMs) what it is now;
    // false without a session bus. changed is called on the main loop after each change.
    bool watch(std::function<void()> changed, int timeoutMs);
    void stop();
    bool isEnabled() const { return enabled_; }

    // Asks the session bus once, blocking for at most timeoutMs.
    static bool askEnabled(GDBusConnection* bus, int timeoutMs);

private:
    void set(bool enabled);

    GDBusConnection* bus_ = nullptr;
    unsigned propertiesSignal_ = 0;
    unsigned nameWatch_ = 0;
    GCancellable* cancellable_ = nullptr; // the questions in flight
    bool enabled_ = false;
    std::function<void()> changed_;
};

} // namespace tavelle
