/*
 * Drives the key tap through a cycle: run asks for access, pollOnce starts the tap or arranges the
 * next attempt, and a tap that stops queues a new run. Attempts are prompted by the access watch
 * or by a single-shot timer. The two key paths have separate deciders, fed by the same stores and
 * reporting to handleDecision. Once shutdown has set its flag, no new run begins.
 */
#include "app/program/AppModel.h"

#include "app/state/AppIdentity.h"
#include "app/state/Log.h"

#include <QPointer>
#include <array>

namespace tavelle {

AppModel::AppModel(Setup setup, QObject* parent)
    : QObject(parent), launch_(std::move(setup.launch)),
      settingsStore_(std::move(setup.settingsStore)), services_(std::move(setup.services)),
      accessCheck_(std::move(setup.accessCheck)), typingProvider_(std::move(setup.typing)) {
    hasAccess_ = accessCheck_ ? accessCheck_() : false;
    rulesStore_ = std::make_unique<AppRulesStore>(std::move(setup.defaults));
    const bool sample = launch_.scenario == LaunchScenario::sample;
    debugLog_ = sample ? DebugLog::sample() : std::make_unique<DebugLog>();
    poll_.setSingleShot(true);
    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(setup.pollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &AppModel::pollOnce);
    accessWatch_ = setup.accessWatch;
    if (accessWatch_)
        connect(accessWatch_, &AccessWatch::changed, this, [this] {
            // Notices count only while the model waits on the watch; with the tap running or the
            // timer armed they are ignored.
            if (waiting_)
                pollOnce();
        });
    if (sample) {
        currentApp_ = AppInfo{"com.example.Notes", "Sample Notes"};
        // Needs at least one entry in the sample log.
        lastDecision_ = debugLog_->entries().front().report;
    }
}

AppModel::~AppModel() {
    // The tap must not call back into a model that is going.
    if (keyTap_)
        keyTap_->onStop = nullptr;
}

void AppModel::run() {
    if (!launch_.isNormal() || shutDown_ || isPolling())
        return;
    QPointer<AppModel> self(this);
    services_.activeApp->start([self](const AppInfo& app) {
        if (self)
            self->handleFrontApplication(app);
    });
    pollOnce();
}

void AppModel::cancelRun() {
    waiting_ = false;
    poll_.stop();
}

void AppModel::pollOnce() {
    if (shutDown_)
        return;
    // Asked anew at each attempt. The timer is single-shot, so a failed attempt has to arm the
    // next one itself.
    setHasAccess(accessCheck_ ? accessCheck_() : false);
    if (hasAccess_ && startTap()) {
        waiting_ = false;
        platformLost_ = false;
        return;
    }
    // The watch tells when access comes; a tap that would not start with access is retried, and
    // so is a display that went away: no watch tells when it is back.
    waiting_ = accessWatch_ && !hasAccess_ && !platformLost_;
    if (!waiting_)
        poll_.start();
}

std::shared_ptr<QuoteDecider> AppModel::makeDecider(TypingPlatform& platform) {
    // The decider is shared and may outlive the model, so its callback checks a guarded pointer
    // instead of holding this.
    QPointer<AppModel> self(this);
    auto decider = std::make_shared<QuoteDecider>(platform.decider, platform.makeDetector(),
                                                  [self](const DecisionReport& report) {
                                                      if (self)
                                                          self->handleDecision(report);
                                                  });
    decider->setRules(rulesStore_->rules());
    decider->setSettings(settingsStore_->detection());
    return decider;
}

void AppModel::followStores() {
    // The weak pointers are a snapshot of both deciders, which is why this runs again whenever one
    // is made or dropped. A decider that does not exist yet, or no longer does, fails to lock and
    // is skipped.
    const std::array<std::weak_ptr<QuoteDecider>, 2> deciders{decider_, inputMethodDecider_};
    rulesStore_->setOnChange([deciders](const AppRules& rules) {
        for (const auto& decider : deciders)
            if (auto d = decider.lock())
                d->setRules(rules);
    });
    settingsStore_->setOnChange([deciders](const DetectionSettings& settings) {
        for (const auto& decider : deciders)
            if (auto d = decider.lock())
                d->setSettings(settings);
    });
}

bool AppModel::startTap() {
    // The decider and the tap, once made, keep the platform they were made on.
    if (!typing_ && typingProvider_)
        typing_ = typingProvider_();
    if (!typing_)
        return false;
    if (!decider_)
        decider_ = makeDecider(*typing_);
    // A decider kept from an earlier start gets the current values again before the tap runs on
    // it.
    decider_->setRules(rulesStore_->rules());
    decider_->setSettings(settingsStore_->detection());
    followStores();

    if (!keyTap_)
        keyTap_ = std::make_shared<KeyTap>(*decider_, typing_->keys, typing_->injector,
                                           typing_->makeDeadKeys(), typing_->log);
    QPointer<AppModel> self(this);
    // Set before the start, so that a stop is reported from the first moment on.
    keyTap_->onStop = [self] {
        if (self)
            self->handleTapStopped();
    };
    setIsRunning(keyTap_->start());
    if (isRunning_)
        qCInfo(appLog, "Now typing quotes");
    return isRunning_;
}

void AppModel::dropTap() {
    if (keyTap_ && keyTap_->isRunning())
        keyTap_->stop(); // the run goes back to waiting
    // The tap goes before the decider, which it was given by reference. The run queued by the stop
    // above comes only after this function, when typing_ is already null and the provider is asked
    // for a new platform.
    keyTap_.reset();
    decider_.reset();
    typing_ = nullptr;
    platformLost_ = true;
    followStores();
}

bool AppModel::startInputMethodTap(TypingPlatform& platform) {
    // A second call keeps the first tap and its platform and at most starts it again. This tap
    // gets no onStop, so its stopping sets off no run.
    if (inputMethodTap_)
        return inputMethodTap_->isRunning() || inputMethodTap_->start();
    inputMethodDecider_ = makeDecider(platform);
    followStores();
    inputMethodTap_ =
        std::make_shared<KeyTap>(*inputMethodDecider_, platform.keys, platform.injector,
                                 platform.makeDeadKeys(), platform.log);
    return inputMethodTap_->start();
}

void AppModel::shutdown() {
    // Set first, so that a run still queued or a late poll returns at once.
    shutDown_ = true;
    waiting_ = false;
    poll_.stop();
    if (keyTap_) {
        keyTap_->onStop = nullptr;
        keyTap_->stop();
    }
    if (inputMethodTap_)
        inputMethodTap_->stop();
    // Needed here because the callback that would report the stop was just removed.
    setIsRunning(false);
}

void AppModel::handleDecision(const DecisionReport& report) {
    // The first report always differs from the empty optional. Repeats send no signal but still go
    // into the debug log below.
    if (lastDecision_ != report) {
        lastDecision_ = report;
        Q_EMIT lastDecisionChanged();
    }
    if (settingsStore_->detection().keepsDebugLog)
        debugLog_->add(report, QDateTime::currentDateTimeUtc());
}

void AppModel::handleFrontApplication(const AppInfo& app) {
    // Tavelle's own windows are passed over, so currentApp_ stays the application the user came
    // from.
    if (app.desktopID == tavelleDesktopID)
        return;
    currentApp_ = app;
    Q_EMIT currentAppChanged();
}

void AppModel::handleTapStopped() {
    qCInfo(appLog, "The key tap stopped; waiting for access again");
    setIsRunning(false);
    setHasAccess(false);
    if (shutDown_)
        return;
    QPointer<AppModel> self(this);
    // Queued so that the tap has finished stopping before a new start is tried; run checks again
    // whether the model has shut down by then.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->run();
        },
        Qt::QueuedConnection);
}

void AppModel::setHasAccess(bool on) {
    // The new value is in place before the signal, and the old one returned by the exchange
    // decides whether to send it.
    if (std::exchange(hasAccess_, on) != on)
        Q_EMIT hasAccessChanged();
}

void AppModel::setIsRunning(bool on) {
    if (std::exchange(isRunning_, on) != on)
        Q_EMIT isRunningChanged();
}

} // namespace tavelle
