#pragma once

#include "app/services/AccessWatch.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace tavelle {

// The Permissions pane: whether Tavelle has the access it needs, checked again while the pane
// is on screen whenever the access watch says so (every 2 seconds without a watch).
class PermissionsSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibility READ hasAccessibility NOTIFY hasAccessibilityChanged)

public:
    using AccessCheck = std::function<bool()>;
    static constexpr int watchMilliseconds = 2000;

    explicit PermissionsSettingsModel(AccessCheck isGranted, AccessWatch* watch = nullptr,
                                      QObject* parent = nullptr);

    bool hasAccessibility() const { return hasAccessibility_; }
    // Asks the check once now, then at every notice (or interval) until stopped.
    void startWatching();
    void stopWatching();
    bool isWatching() const { return timer_.isActive() || bool(watching_); }
    void checkOnce();

Q_SIGNALS:
    void hasAccessibilityChanged();

private:
    AccessCheck isGranted_;
    bool hasAccessibility_;
    AccessWatch* watch_;
    QTimer timer_;
    QMetaObject::Connection watching_;
};

} // namespace tavelle
