/*
 * Keeps the last answer of the access check and signals only when a new answer differs, whether
 * the timer or a caller asked.
 */
#include "app/models/PermissionsSettingsModel.h"

namespace tavelle {

// The check runs through the member because the parameter has been moved from; isGranted_ must
// therefore stay declared before hasAccessibility_.
PermissionsSettingsModel::PermissionsSettingsModel(AccessCheck isGranted, QObject* parent)
    : QObject(parent), isGranted_(std::move(isGranted)), hasAccessibility_(isGranted_()) {
    timer_.setInterval(watchMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &PermissionsSettingsModel::checkOnce);
}

void PermissionsSettingsModel::startWatching() {
    checkOnce();
    timer_.start();
}

void PermissionsSettingsModel::stopWatching() {
    timer_.stop();
}

void PermissionsSettingsModel::checkOnce() {
    const bool granted = isGranted_();
    if (granted == hasAccessibility_)
        return;
    hasAccessibility_ = granted;
    Q_EMIT hasAccessibilityChanged();
}

} // namespace tavelle
