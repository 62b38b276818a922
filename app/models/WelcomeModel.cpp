/*
 * Holds the last answers of four checks and derives the primary button's action from them and from
 * whether the user has already asked. Button presses, the watch or the timer lead to checkOnce,
 * which compares all the answers and sends one shared signal.
 */
#include "app/models/WelcomeModel.h"

namespace tavelle {

// Three of these checks are called at once, and the fourth as well, so none may be empty.
WelcomeModel::WelcomeModel(Checks checks, QObject* parent)
    : QObject(parent), checks_(std::move(checks)), hasAccess_(checks_.isGranted()),
      smartQuotesOn_(checks_.isSmartQuotesOn()),
      inputMethodServing_(checks_.isInputMethodServing()),
      accessibilityOn_(checks_.isAccessibilityOn()) {
    timer_.setInterval(watchMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &WelcomeModel::checkOnce);
}

WelcomeModel::Primary WelcomeModel::primary() const {
    // Whether the user added the input source is the desktop's to know: once the settings
    // were opened, the window can be closed.
    if (checks_.isInputMethodSession)
        return hasAsked_ ? Primary::close : Primary::openKeyboardSettings;
    if (hasAccess_)
        return Primary::close;
    // Asking happens once: without access, the first press asks and later ones lead to the privacy
    // settings.
    return hasAsked_ ? Primary::openPrivacySettings : Primary::askForAccess;
}

WelcomeModel::Primary WelcomeModel::pressPrimary() {
    // The action is taken before hasAsked_ changes, because the same call afterwards would give
    // the next step: openKeyboardSettings would already have become close.
    const Primary action = primary();
    if (action == Primary::openKeyboardSettings) {
        hasAsked_ = true;
        Q_EMIT changed();
    } else if (action == Primary::askForAccess) {
        checks_.askForAccess();
        hasAsked_ = true;
        Q_EMIT changed();
        // Switching the bus on may already be all it took.
        checkOnce();
    }
    return action;
}

void WelcomeModel::turnOnAccessibility() {
    checks_.askForAccess();
    checkOnce();
}

void WelcomeModel::startWatching() {
    // Catches what changed while nothing was watching, since neither the watch nor the timer
    // reports it afterwards.
    checkOnce();
    if (!checks_.accessWatch)
        timer_.start();
    else if (!watching_)
        watching_ =
            connect(checks_.accessWatch, &AccessWatch::changed, this, &WelcomeModel::checkOnce);
}

void WelcomeModel::stopWatching() {
    timer_.stop();
    disconnect(watching_);
    watching_ = {};
}

void WelcomeModel::checkOnce() {
    const bool granted = checks_.isGranted();
    const bool smartQuotes = checks_.isSmartQuotesOn();
    const bool serving = checks_.isInputMethodServing();
    const bool accessibility = checks_.isAccessibilityOn();
    if (granted == hasAccess_ && smartQuotes == smartQuotesOn_ && serving == inputMethodServing_ &&
        accessibility == accessibilityOn_)
        return;
    // All four are stored before the signal, so a slot never sees a mix of old and new answers.
    hasAccess_ = granted;
    smartQuotesOn_ = smartQuotes;
    inputMethodServing_ = serving;
    accessibilityOn_ = accessibility;
    Q_EMIT changed();
}

} // namespace tavelle
