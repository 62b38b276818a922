/*
 * Turns environment variables into launch settings and opens the defaults store they select. The
 * free functions share one reading of the environment and one store for the whole process.
 */
#include "app/state/LaunchEnvironment.h"

#include "app/state/Log.h"
#include "app/state/IniFileDefaults.h"

#include <mutex>

namespace tavelle {

LaunchEnvironment LaunchEnvironment::from(const QProcessEnvironment& environment) {
    LaunchEnvironment launch;
    // Presence alone counts, so the variable sets the flag even when its value is empty.
    launch.automation = environment.contains(QString::fromLatin1(automationVariable));
    const QString scenario = QString::fromLatin1(scenarioVariable);
    if (environment.contains(scenario))
        launch.scenario =
            fromRawValue<LaunchScenario>(environment.value(scenario).toUtf8().toStdString());
    const QString suite = QString::fromLatin1(suiteVariable);
    // The name is kept unchecked; openDefaults decides whether it can be used.
    if (environment.contains(suite))
        launch.defaultsSuite = environment.value(suite);
    return launch;
}

// Each call opens a store anew and empties a named suite again. If emptying fails, the error is
// logged and the suite is still returned.
std::shared_ptr<UserDefaults> LaunchEnvironment::openDefaults() const {
    if (defaultsSuite) {
        if (auto suite = IniFileDefaults::suite(*defaultsSuite)) {
            // Every such launch starts without stored settings.
            if (!suite->removeAll())
                qCCritical(settingsLog, "The defaults suite %s could not be emptied",
                           qUtf8Printable(suite->location()));
            return std::shared_ptr<UserDefaults>(std::move(suite));
        }
        qCWarning(settingsLog, "\"%s\" cannot name a defaults suite; using the standard store",
                  qUtf8Printable(*defaultsSuite));
    }
    return std::shared_ptr<UserDefaults>(IniFileDefaults::standard());
}

const LaunchEnvironment& launchEnvironment() {
    static const LaunchEnvironment launch =
        LaunchEnvironment::from(QProcessEnvironment::systemEnvironment());
    return launch;
}

std::optional<LaunchScenario> launchScenario() {
    return launchEnvironment().scenario;
}

bool launchedByAutomation() {
    return launchEnvironment().automation;
}

std::shared_ptr<UserDefaults> launchDefaults() {
    static std::once_flag once;
    static std::shared_ptr<UserDefaults> defaults;
    // Opening only once matters because a second openDefaults would erase what had been written to
    // the suite since. Callers on any thread get the same store.
    std::call_once(once, [] { defaults = launchEnvironment().openDefaults(); });
    return defaults;
}

} // namespace tavelle
