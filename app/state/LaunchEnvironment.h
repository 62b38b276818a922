#pragma once

#include "app/state/UserDefaults.h"
#include "core/RawValues.h"

#include <QProcessEnvironment>
#include <memory>
#include <optional>

namespace tavelle {

enum class LaunchScenario { empty, sample, welcome };

template <> struct RawValueTable<LaunchScenario> {
    static constexpr std::array<std::pair<LaunchScenario, std::string_view>, 3> entries{{
        {LaunchScenario::empty, "empty"},
        {LaunchScenario::sample, "sample"},
        {LaunchScenario::welcome, "welcome"},
    }};
};

// How the process was launched, read from its environment.
struct LaunchEnvironment {
    static constexpr const char* automationVariable = "XCTestConfigurationFilePath";
    static constexpr const char* scenarioVariable = "UI_TEST_SCENARIO";
    static constexpr const char* suiteVariable = "UI_TEST_DEFAULTS_SUITE";

    std::optional<LaunchScenario> scenario;
    bool automation = false;
    std::optional<QString> defaultsSuite;

    // A normal launch has neither a scenario nor the automation flag.
    bool isNormal() const { return !scenario && !automation; }

    static LaunchEnvironment from(const QProcessEnvironment& environment);

    // The defaults store of such a launch: the named suite, emptied first, when the name can
    // be a suite; the standard store otherwise.
    std::shared_ptr<UserDefaults> openDefaults() const;

    bool operator==(const LaunchEnvironment&) const = default;
};

// The launch environment of this process, computed once on first use.
const LaunchEnvironment& launchEnvironment();
std::optional<LaunchScenario> launchScenario();
bool launchedByAutomation();
std::shared_ptr<UserDefaults> launchDefaults();

} // namespace tavelle
