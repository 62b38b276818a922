#include "app/program/AppModel.h"

#include "app/state/AppIdentity.h"
#include "app/state/Log.h"

#include <QPointer>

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
    if (sample) {
        currentApp_ = AppInfo{"com.example.Notes", "Sample Notes"};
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
    services_.frontmostApp->start([self](const AppInfo& app) {
        if (self)
            self->handleFrontApplication(app);
    });
    pollOnce();
}

void AppModel::cancelRun() {
    poll_.stop();
}

void AppModel::pollOnce() {
    if (shutDown_)
        return;
    setHasAccess(accessCheck_ ? accessCheck_() : false);
    if (hasAccess_ && startTap())
        return;
    poll_.start();
}

bool AppModel::startTap() {
    // The decider and the tap, once made, keep the platform they were made on.
    if (!typing_ && typingProvider_)
        typing_ = typingProvider_();
    if (!typing_)
        return false;
    QPointer<AppModel> self(this);
    if (!decider_) {
        decider_ = std::make_shared<QuoteDecider>(typing_->decider, typing_->makeDetector(),
                                                  [self](const DecisionReport& report) {
                                                      if (self)
                                                          self->handleDecision(report);
                                                  });
    }
    std::weak_ptr<QuoteDecider> decider = decider_;
    decider_->setRules(rulesStore_->rules());
    rulesStore_->setOnChange([decider](const AppRules& rules) {
        if (auto d = decider.lock())
            d->setRules(rules);
    });
    decider_->setSettings(settingsStore_->detection());
    settingsStore_->setOnChange([decider](const DetectionSettings& settings) {
        if (auto d = decider.lock())
            d->setSettings(settings);
    });

    if (!keyTap_)
        keyTap_ = std::make_shared<KeyTap>(*decider_, typing_->keys, typing_->injector,
                                           typing_->makeDeadKeys(), typing_->log);
    keyTap_->onStop = [self] {
        if (self)
            self->handleTapStopped();
    };
    setIsRunning(keyTap_->start());
    if (isRunning_)
        qCInfo(appLog, "Now typing quotes");
    return isRunning_;
}

void AppModel::shutdown() {
    shutDown_ = true;
    poll_.stop();
    if (keyTap_) {
        keyTap_->onStop = nullptr;
        keyTap_->stop();
    }
    setIsRunning(false);
}

void AppModel::handleDecision(const DecisionReport& report) {
    if (lastDecision_ != report) {
        lastDecision_ = report;
        Q_EMIT lastDecisionChanged();
    }
    if (settingsStore_->detection().keepsDebugLog)
        debugLog_->add(report, QDateTime::currentDateTimeUtc());
}

void AppModel::handleFrontApplication(const AppInfo& app) {
    if (app.bundleID == tavelleBundleIdentifier)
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
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->run();
        },
        Qt::QueuedConnection);
}

void AppModel::setHasAccess(bool on) {
    if (std::exchange(hasAccess_, on) != on)
        Q_EMIT hasAccessChanged();
}

void AppModel::setIsRunning(bool on) {
    if (std::exchange(isRunning_, on) != on)
        Q_EMIT isRunningChanged();
}

} // namespace tavelle
