#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tavelle {

// The Permissions pane: whether Tavelle has the access it needs, checked every 2 seconds while
// the pane is on screen.
class PermissionsSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAccessibility READ hasAccessibility NOTIFY hasAccessibilityChanged)

public:
    using AccessCheck = std::function<bool()>;
    static constexpr int watchMilliseconds = 2000;

    explicit PermissionsSettingsModel(AccessCheck isGranted, QObject* parent = nullptr);

    bool hasAccessibility() const { return hasAccessibility_; }
    // Asks the check once now, then at every interval until stopped.
    void startWatching();
    void stopWatching();
    bool isWatching() const { return timer_.isActive(); }
    void checkOnce();

Q_SIGNALS:
    void hasAccessibilityChanged();

private:
    AccessCheck isGranted_;
    bool hasAccessibility_;
    QTimer timer_;
};

} // namespace tavelle
