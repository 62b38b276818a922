/*
 * Keeps the last answer of the access check and signals when a new one differs. While watching,
 * new answers are prompted by the watch's signal or, without a watch, by the timer.
 */
#include "app/models/PermissionsSettingsModel.h"

namespace tavelle {

// The check is called right here, so it must not be empty.
PermissionsSettingsModel::PermissionsSettingsModel(AccessCheck isGranted, AccessWatch* watch,
                                                   QObject* parent)
    : QObject(parent), isGranted_(std::move(isGranted)), hasAccessibility_(isGranted_()),
      watch_(watch) {
    timer_.setInterval(watchMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &PermissionsSettingsModel::checkOnce);
}

void PermissionsSettingsModel::startWatching() {
    checkOnce();
    if (!watch_)
        timer_.start();
    else if (!watching_)
        watching_ =
            connect(watch_, &AccessWatch::changed, this, &PermissionsSettingsModel::checkOnce);
}

void PermissionsSettingsModel::stopWatching() {
    timer_.stop();
    disconnect(watching_);
    watching_ = {};
}

void PermissionsSettingsModel::checkOnce() {
    const bool granted = isGranted_();
    if (granted == hasAccessibility_)
        return;
    hasAccessibility_ = granted;
    Q_EMIT hasAccessibilityChanged();
}

} // namespace tavelle
