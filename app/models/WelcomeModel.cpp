#include "app/models/WelcomeModel.h"

namespace tavelle {

WelcomeModel::WelcomeModel(Checks checks, QObject* parent)
    : QObject(parent), checks_(std::move(checks)), hasAccess_(checks_.isGranted()),
      smartQuotesOn_(checks_.isSmartQuotesOn()) {
    timer_.setInterval(watchMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &WelcomeModel::checkOnce);
}

WelcomeModel::Primary WelcomeModel::primary() const {
    if (hasAccess_)
        return Primary::close;
    return hasAsked_ ? Primary::openPrivacySettings : Primary::askForAccess;
}

WelcomeModel::Primary WelcomeModel::pressPrimary() {
    const Primary action = primary();
    if (action == Primary::askForAccess) {
        checks_.askForAccess();
        hasAsked_ = true;
        Q_EMIT changed();
        // Switching the bus on may already be all it took.
        checkOnce();
    }
    return action;
}

void WelcomeModel::startWatching() {
    checkOnce();
    timer_.start();
}

void WelcomeModel::stopWatching() {
    timer_.stop();
}

void WelcomeModel::checkOnce() {
    const bool granted = checks_.isGranted();
    const bool smartQuotes = checks_.isSmartQuotesOn();
    if (granted == hasAccess_ && smartQuotes == smartQuotesOn_)
        return;
    hasAccess_ = granted;
    smartQuotesOn_ = smartQuotes;
    Q_EMIT changed();
}

} // namespace tavelle
