/*
 * Checks how environment variables choose the scenario, the automation flag and the store that
 * defaults are opened from. The store tests work on real files below a temporary configuration
 * folder, and each opening of the defaults plays the part of one program start.
 */
#include "app/state/LaunchEnvironment.h"

#include "app/state/AppIdentity.h"
#include "app/state/AppRulesStore.h"
#include "app/state/IniFileDefaults.h"
#include "app/state/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

// Starts from an empty environment, so variables of the process running the tests cannot change
// the outcome.
LaunchEnvironment launchWith(std::initializer_list<std::pair<const char*, const char*>> vars) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : vars)
        environment.insert(name, value);
    return LaunchEnvironment::from(environment);
}

TEST(LaunchEnvironment, Scenarios) {
    struct Case {
        const char* value;
        std::optional<LaunchScenario> scenario;
    };
    // Names must match exactly: other case or a trailing space gives no scenario, and the launch
    // then counts as normal.
    const Case cases[] = {{"empty", LaunchScenario::empty},
                          {"sample", LaunchScenario::sample},
                          {"welcome", LaunchScenario::welcome},
                          {"Welcome", std::nullopt},
                          {"WELCOME", std::nullopt},
                          {"welcome ", std::nullopt},
                          {"", std::nullopt},
                          {"other", std::nullopt}};
    for (const Case& c : cases) {
        auto launch = launchWith({{"UI_TEST_SCENARIO", c.value}});
        EXPECT_EQ(launch.scenario, c.scenario) << c.value;
        EXPECT_EQ(launch.isNormal(), !c.scenario) << c.value;
    }
    EXPECT_TRUE(launchWith({}).isNormal());
}

TEST(LaunchEnvironment, AutomationFlagIsPresenceOnly) {
    // The value is empty and the flag is still set, so a test for non-empty text would not do.
    EXPECT_TRUE(launchWith({{"XCTestConfigurationFilePath", ""}}).automation);
    EXPECT_FALSE(launchWith({{"XCTestConfigurationFilePath", ""}}).isNormal());
    EXPECT_FALSE(launchWith({{"UI_TEST_SCENARIO", "sample"}}).automation);
}

struct LaunchDefaults : ::testing::Test {
    QTemporaryDir config;
    // Read when the fixture is constructed, before SetUp() replaces the variable.
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved); }
};

TEST_F(LaunchDefaults, ASuiteStartsEmptyEveryLaunchAndLeavesTheStandardStoreAlone) {
    {
        auto standard = LaunchEnvironment{}.openDefaults();
        AppRulesStore(standard).setQuoteMode(QuoteMode::off, "kept");
    }
    // The inner blocks let go of each store before the next is opened, so what a later one shows
    // comes from the file and not from a shared object.
    const auto suiteLaunch = launchWith({{"UI_TEST_DEFAULTS_SUITE", "ui-tests"}});
    {
        auto suite = suiteLaunch.openDefaults();
        EXPECT_TRUE(AppRulesStore(suite).rules().empty());
        AppRulesStore(suite).setQuoteMode(QuoteMode::alwaysCurly, "suite.app");
        SettingsStore(suite).modify([](DetectionSettings& s) { s.minimumLetters = 3; });
        EXPECT_TRUE(suite->location().endsWith("/tavelle/ui-tests.conf"));
    }
    auto again = suiteLaunch.openDefaults();
    EXPECT_TRUE(AppRulesStore(again).rules().empty());
    EXPECT_EQ(SettingsStore(again).detection(), DetectionSettings());
    // Emptying the suite must not touch the standard store, where the rule written at the start is
    // still found.
    EXPECT_EQ(AppRulesStore(LaunchEnvironment{}.openDefaults()).rules().count("kept"), 1u);
}

// Refused are an empty name, ones with a slash, one with a leading dot and the program's own id.
// Each must fall back to the standard location, so no name leads out of the configuration folder.
TEST_F(LaunchDefaults, ANameThatCannotBeASuiteUsesTheStandardStore) {
    // Keeps the characters alive that the last entry of names points to.
    const std::string own(tavelleDesktopID);
    const char* names[] = {"", "../escape", "a/b", ".hidden", own.c_str()};
    const QString standard = IniFileDefaults::standard()->location();
    for (const char* name : names)
        EXPECT_EQ(launchWith({{"UI_TEST_DEFAULTS_SUITE", name}}).openDefaults()->location(),
                  standard)
            << name;
}

} // namespace
} // namespace tavelle

namespace tavelle {
namespace {

// The second rule equals the standard one and must still come back as an entry, not be dropped for
// saying nothing new.
TEST_F(LaunchDefaults, RulesAndSettingsSurviveARestart) {
    const AppRules rules{
        {"org.gnome.TextEditor", {QuoteMode::alwaysCurly, QuoteLanguage::german, true}},
        {"snap_firefox", AppRule::standard()}};
    DetectionSettings settings;
    settings.fallbackLanguage = QuoteLanguage::english;
    settings.stickySeconds = 12.5;
    {
        auto defaults = LaunchEnvironment{}.openDefaults();
        AppRulesStore(defaults).setRules(rules);
        SettingsStore(defaults).setDetection(settings);
    }
    auto again = LaunchEnvironment{}.openDefaults();
    EXPECT_EQ(AppRulesStore(again).rules(), rules);
    EXPECT_EQ(SettingsStore(again).detection(), settings);
}

} // namespace
} // namespace tavelle
