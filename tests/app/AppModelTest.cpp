/*
 * Drives the model from outside and checks when it asks for access, starts the tap, waits again
 * and passes decisions on. The fixture owns a fake platform and hands the model callbacks that
 * read its access and current members at each call, so a test steers a running model by changing
 * those members. After run() a test either looks at once or spins the event loop, since repeated
 * polling goes through events. Typed text goes in through the fake platform and comes out in its
 * field and in lastDecision().
 */
#include "app/program/AppModel.h"

#include "app/state/AppIdentity.h"
#include "platform/fake/FakePlatform.h"
#include "tests/app/InMemoryDefaults.h"
#include "tests/app/QuietBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

// Every text is German, with the confidence given.
class GermanRecognizer final : public LanguageRecognizer {
public:
    void reset() override {}
    void processString(std::string_view) override {}
    // Gives the same answer whatever was processed and ignores the size asked for, so the German
    // quotes the tests expect do not hang on a trained model.
    std::map<std::string, double> languageHypotheses(size_t) const override {
        return {{"de", 0.99}, {"en", 0.01}};
    }
};

// Runs the event loop until done() holds or the time is up. The condition is asked before the
// first round, so one that already holds costs no event processing, and once more at the end, so
// one met in the last round still counts. With a condition that stays false it is a plain wait,
// used to show that nothing happens in that time.
bool processEventsUntil(const std::function<bool()>& done, int milliseconds = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Declaration order matters: typing is built from platform's parts, so platform comes first. A
// model is a local of its test and goes before the fixture does, which it must, as its callbacks
// capture the fixture.
struct ModelFixture : ::testing::Test {
    FakePlatform platform;
    TypingPlatform typing{
        platform.deciderPlatform(),
        platform.keys,
        platform.injector,
        [] { return DeadKeys([] { return std::shared_ptr<xkb_keymap>(); }, nullptr); },
        [] { return std::make_shared<LanguageDetector>(std::make_unique<GermanRecognizer>()); },
        &platform.log};
    // One object serves both the settings store and the rest of the setup. It also outlives each
    // model, so a second model in the same test starts with what the first one stored.
    std::shared_ptr<testing::InMemoryDefaults> defaults =
        std::make_shared<testing::InMemoryDefaults>();
    // Read at the next access question, not when the model is made. The fake key source has a
    // hasAccess of its own, so a test that takes access away from a running tap sets both.
    bool access = false;
    // Counts the questions asked, the one at construction included; tests compare it with an
    // earlier value or allow for that first one.
    int accessChecks = 0;
    // What the session gives the tap to run on now.
    TypingPlatform* current = &typing;

    // The model comes back not yet running. Without a watch it asks for access on a timer, with
    // one it waits for notices. QuietFront reports no application, so outside the sample scenario
    // the current one changes only when a test calls handleFrontApplication().
    std::unique_ptr<AppModel> makeModel(LaunchEnvironment launch = {},
                                        AccessWatch* watch = nullptr) {
        AppServices services;
        services.loginItem = std::make_unique<FakeLoginItem>(false, false);
        services.updater = std::make_unique<NoUpdater>();
        services.appDirectory = std::make_unique<SampleAppDirectory>();
        services.activeApp = std::make_unique<QuietFront>();
        AppModel::Setup setup{launch,
                              std::make_shared<SettingsStore>(defaults),
                              defaults,
                              std::move(services),
                              [this] {
                                  ++accessChecks;
                                  return access;
                              },
                              [this] { return current; },
                              20,
                              watch};
        return std::make_unique<AppModel>(std::move(setup));
    }
};

// Access is granted here, so it is the scenario alone that keeps run() from starting the tap.
TEST_F(ModelFixture, SampleScenarioShowsTheSampleAndNeverStartsTheTap) {
    LaunchEnvironment launch;
    launch.scenario = LaunchScenario::sample;
    access = true;
    auto model = makeModel(launch);
    ASSERT_TRUE(model->currentApp());
    EXPECT_EQ(model->currentApp()->desktopID, "com.example.Notes");
    EXPECT_EQ(model->currentApp()->name, "Sample Notes");
    ASSERT_EQ(model->debugLog().entries().size(), 2u);
    // The newest entry stands first, so the last decision is the terminal's although the current
    // application is the notes one.
    EXPECT_EQ(model->lastDecision(), model->debugLog().entries().front().report);
    EXPECT_EQ(model->lastDecision()->appName, "Sample Terminal");
    model->run();
    EXPECT_FALSE(model->isPolling());
    EXPECT_FALSE(model->isRunning());
    EXPECT_EQ(model->decider(), nullptr);
    EXPECT_EQ(accessChecks, 1); // only at construction
}

// Access is refused here, which in a normal launch would make run() start polling; neither polling
// nor a tap may follow.
TEST_F(ModelFixture, UnderAutomationTheLogIsEmptyAndRunReturns) {
    LaunchEnvironment launch;
    launch.automation = true;
    auto model = makeModel(launch);
    EXPECT_TRUE(model->debugLog().entries().empty());
    EXPECT_FALSE(model->currentApp());
    model->run();
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(model->keyTap(), nullptr);
}

// The backend's own makeAppDirectory() returns null, so the sample directory found here can only
// have been put in by forLaunch().
TEST_F(ModelFixture, SubstituteServicesOutsideANormalLaunch) {
    LaunchEnvironment launch;
    launch.scenario = LaunchScenario::empty;
    QuietBackend backend(platform.apps);
    auto services = AppServices::forLaunch(launch, defaults, backend);
    EXPECT_NE(dynamic_cast<FakeLoginItem*>(services.loginItem.get()), nullptr);
    EXPECT_FALSE(services.loginItem->isEnabled());
    EXPECT_NE(dynamic_cast<NoUpdater*>(services.updater.get()), nullptr);
    EXPECT_NE(dynamic_cast<SampleAppDirectory*>(services.appDirectory.get()), nullptr);
}

TEST_F(ModelFixture, WaitsForAccessThenStartsTheTapAndStopsPolling) {
    auto model = makeModel();
    QSignalSpy running(model.get(), &AppModel::isRunningChanged);
    model->run();
    EXPECT_FALSE(model->hasAccess());
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(model->isPolling());
    // One check comes from construction, so reaching four shows that the question is repeated
    // while the answer stays no.
    ASSERT_TRUE(processEventsUntil([&] { return accessChecks >= 4; }));
    EXPECT_FALSE(model->isRunning());

    access = true;
    ASSERT_TRUE(processEventsUntil([&] { return model->isRunning(); }));
    EXPECT_TRUE(model->hasAccess());
    EXPECT_FALSE(model->isPolling());
    // The refused polls announced nothing; only the change to running did.
    EXPECT_EQ(running.count(), 1);
    const int checks = accessChecks;
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(accessChecks, checks) << "nothing polls while the tap runs";
}

TEST_F(ModelFixture, WithAnAccessWatchItAsksOnlyAtANotice) {
    AccessWatch watch;
    auto model = makeModel({}, &watch);
    model->run();
    EXPECT_TRUE(model->isPolling());
    const int checks = accessChecks;
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(accessChecks, checks) << "no timer while the watch is there";
    // A notice is handled before notify() returns, so the counts are compared without running the
    // event loop.
    watch.notify();
    EXPECT_EQ(accessChecks, checks + 1);
    EXPECT_FALSE(model->isRunning());

    access = true;
    watch.notify();
    EXPECT_TRUE(model->isRunning());
    EXPECT_FALSE(model->isPolling());
    watch.notify();
    // One check for the refused notice and one for the granted one make two; the third notice adds
    // none.
    EXPECT_EQ(accessChecks, checks + 2) << "a running tap hears no notices";
}

TEST_F(ModelFixture, WithAccessAtLaunchTheFirstPollStartsTheTap) {
    access = true;
    auto model = makeModel();
    EXPECT_TRUE(model->hasAccess());
    // No event is processed between this call and the next check, so the first poll has to happen
    // inside run() itself.
    model->run();
    EXPECT_TRUE(model->isRunning());
    EXPECT_FALSE(model->isPolling());
}

// Access and a working tap are two conditions. When the key source refuses to start, the model
// must go on polling, and a later poll succeeds once the refusal is lifted, with no other signal.
TEST_F(ModelFixture, AccessWithoutATapKeepsWaiting) {
    access = true;
    platform.keys.refusesStart = true;
    auto model = makeModel();
    model->run();
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(model->isPolling());
    platform.keys.refusesStart = false;
    ASSERT_TRUE(processEventsUntil([&] { return model->isRunning(); }));
}

TEST_F(ModelFixture, AfterTheTapStopsItWaitsAgainAndReusesDeciderAndTap) {
    access = true;
    auto model = makeModel();
    model->run();
    ASSERT_TRUE(model->isRunning());
    QuoteDecider* decider = model->decider();
    KeyTap* tap = model->keyTap();

    // Both answers are withdrawn before the interruption is delivered, because hasAccess() must be
    // false as soon as switchOff() returns. Polling may begin later, through the event loop.
    access = false;
    platform.keys.hasAccess = false;
    platform.keys.switchOff(KeySourceInterruption::userInput);
    EXPECT_FALSE(model->isRunning());
    EXPECT_FALSE(model->hasAccess());
    ASSERT_TRUE(processEventsUntil([&] { return model->isPolling(); }));

    access = true;
    platform.keys.hasAccess = true;
    ASSERT_TRUE(processEventsUntil([&] { return model->isRunning(); }));
    // Compared by address: the restart takes the same two objects, so pointers got before the
    // interruption still hold.
    EXPECT_EQ(model->decider(), decider);
    EXPECT_EQ(model->keyTap(), tap);
}

// The display went away: the tap and decider made on its platform go, and once access is back
// the tap runs on the platform the session gives then, with the stores' rules.
TEST_F(ModelFixture, AfterTheDisplayWentAwayTheTapIsMadeAgainOnTheNewPlatform) {
    FakePlatform second;
    TypingPlatform secondTyping{
        second.deciderPlatform(),
        second.keys,
        second.injector,
        [] { return DeadKeys([] { return std::shared_ptr<xkb_keymap>(); }, nullptr); },
        [] { return std::make_shared<LanguageDetector>(std::make_unique<GermanRecognizer>()); },
        &second.log};
    access = true;
    // As the program runs: with the access watch, which tells nothing of a display coming back.
    AccessWatch watch;
    auto model = makeModel({}, &watch);
    model->run();
    ASSERT_TRUE(model->isRunning());

    // With access still granted, a poll after dropTap() could start a tap on the old platform,
    // which current still names.
    access = false;
    model->dropTap();
    EXPECT_FALSE(model->isRunning());
    EXPECT_FALSE(model->keyTap());
    EXPECT_FALSE(platform.keys.isRunning());
    ASSERT_TRUE(processEventsUntil([&] { return model->isPolling(); }));

    // The new platform, its application and the rule are all in place before the event loop runs
    // again, as the next poll that finds access starts the tap with them.
    current = &secondTyping;
    second.apps.apps[second.pid] = AppInfo{"org.example.Fake", "Fake"};
    model->rulesStore().setQuoteMode(QuoteMode::off, "org.example.Fake");
    access = true;
    ASSERT_TRUE(processEventsUntil([&] { return model->isRunning(); }));
    EXPECT_TRUE(second.keys.isRunning());
    // The recognizer says German, so a quote left straight shows that the stored rule reached the
    // newly made decider.
    second.type("Text \"");
    EXPECT_EQ(second.field.text(), "Text \"");
    ASSERT_TRUE(model->lastDecision());
    EXPECT_EQ(model->lastDecision()->rule, Decision::Rule::appOff);
}

TEST_F(ModelFixture, ReportsBecomeTheLastDecisionAndTheLogOnlyWhenAsked) {
    access = true;
    auto model = makeModel();
    model->run();
    ASSERT_TRUE(model->isRunning());
    QSignalSpy last(model.get(), &AppModel::lastDecisionChanged);

    platform.type("Das ist \"");
    ASSERT_TRUE(model->lastDecision());
    EXPECT_EQ(model->lastDecision()->language, QuoteLanguage::german);
    EXPECT_EQ(platform.field.text(), "Das ist „");
    EXPECT_TRUE(model->debugLog().entries().empty());
    // Nine keys were typed and only the quote brought a decision, so there is one notice.
    EXPECT_EQ(last.count(), 1);

    // The change reaches the running decider at once, but the log starts with the next report: two
    // quotes typed so far give one entry.
    model->settingsStore().modify([](DetectionSettings& s) { s.keepsDebugLog = true; });
    EXPECT_TRUE(model->decider()->resolver().settings().keepsDebugLog);
    platform.type("Hallo\"");
    ASSERT_EQ(model->debugLog().entries().size(), 1u);
    EXPECT_EQ(model->debugLog().entries()[0].report, *model->lastDecision());

    // An equal report notifies nobody.
    const int before = last.count();
    model->handleDecision(*model->lastDecision());
    EXPECT_EQ(last.count(), before);
}

TEST_F(ModelFixture, RuleChangesReachTheRunningDecider) {
    access = true;
    auto model = makeModel();
    // Set before run(), this rule has to be read when the decider is made; the one set further
    // down has to be passed to a decider already at work.
    model->rulesStore().setQuoteMode(QuoteMode::alwaysCurly, "before.start");
    model->run();
    ASSERT_TRUE(model->decider());
    EXPECT_EQ(model->decider()->rules().count("before.start"), 1u);
    platform.apps.apps[platform.pid] = AppInfo{"org.example.Fake", "Fake"};
    model->rulesStore().setQuoteMode(QuoteMode::off, "org.example.Fake");
    EXPECT_EQ(model->decider()->rules().at("org.example.Fake").quoteMode, QuoteMode::off);
    platform.type("Text \"");
    EXPECT_EQ(platform.field.text(), "Text \"");
    EXPECT_EQ(model->lastDecision()->rule, Decision::Rule::appOff);
}

// The input-method path decides on the same stores as the X11 one and reports to the model,
// whichever of the two started first.
TEST_F(ModelFixture, TheInputMethodPathFollowsTheSameStoresAndReports) {
    FakePlatform engine;
    TypingPlatform engineTyping{
        engine.deciderPlatform(),
        engine.keys,
        engine.injector,
        [] { return DeadKeys([] { return std::shared_ptr<xkb_keymap>(); }, nullptr); },
        [] { return std::make_shared<LanguageDetector>(std::make_unique<GermanRecognizer>()); },
        &engine.log};
    for (const bool x11First : {true, false}) {
        SCOPED_TRACE(x11First ? "X11 tap first" : "input-method tap first");
        // Decides which path starts first: with access run() starts the X11 tap at once, without
        // it the model waits until access is granted below, after the input-method tap has
        // started.
        access = x11First;
        auto model = makeModel();
        model->run();
        ASSERT_TRUE(model->startInputMethodTap(engineTyping));
        access = true;
        ASSERT_TRUE(processEventsUntil([&] { return model->isRunning(); }));
        engine.apps.apps[engine.pid] = AppInfo{"org.example.Engine", "Engine"};
        platform.apps.apps[platform.pid] = AppInfo{"org.example.Fake", "Fake"};
        // The stores' contents last from one round to the next, and the first round leaves this
        // application on automatic, so the rule is set again.
        model->rulesStore().setQuoteMode(QuoteMode::off, "org.example.Engine");
        model->rulesStore().setQuoteMode(QuoteMode::off, "org.example.Fake");
        engine.field.setText("");
        engine.type("Text \"");
        EXPECT_EQ(engine.field.text(), "Text \"");
        ASSERT_TRUE(model->lastDecision());
        EXPECT_EQ(model->lastDecision()->rule, Decision::Rule::appOff);
        model->rulesStore().setQuoteMode(QuoteMode::automatic, "org.example.Engine");
        engine.type(" und \"");
        // The first quote was typed under "off" and stays straight; only the one typed after the
        // change is curled.
        EXPECT_EQ(engine.field.text(), "Text \" und „");
        platform.field.setText("");
        platform.type("Text \"");
        EXPECT_EQ(platform.field.text(), "Text \"");
        // Must stop the input-method tap too, since the next round's model starts one on the same
        // engine.
        model->shutdown();
        EXPECT_FALSE(model->inputMethodTap()->isRunning());
    }
}

TEST_F(ModelFixture, TheFrontApplicationIsFollowedExceptTavelleItself) {
    auto model = makeModel();
    QSignalSpy changed(model.get(), &AppModel::currentAppChanged);
    const AppInfo editor{"org.gnome.TextEditor", "Text Editor"};
    model->handleFrontApplication(editor);
    model->handleFrontApplication(AppInfo{std::string(tavelleDesktopID), "Tavelle"});
    EXPECT_EQ(model->currentApp(), editor);
    model->handleFrontApplication(editor);
    // Three calls, of which the program's own is ignored, leave two. The repeated editor counts,
    // unlike an equal decision report, which notifies nobody.
    EXPECT_EQ(changed.count(), 2) << "every assignment notifies";
}

TEST_F(ModelFixture, ShutdownReleasesTheKeyboardWithoutWaitingAgain) {
    access = true;
    auto model = makeModel();
    model->run();
    ASSERT_TRUE(model->isRunning());
    model->shutdown();
    EXPECT_FALSE(platform.keys.isRunning());
    EXPECT_FALSE(model->isRunning());
    // Access is still granted, so a poll left over from before would start the tap again; the wait
    // gives it time to show.
    processEventsUntil([] { return false; }, 50);
    EXPECT_FALSE(model->isPolling());
}

} // namespace
} // namespace tavelle
