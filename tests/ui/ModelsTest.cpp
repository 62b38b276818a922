/*
 * Drives the settings, debug log, permissions and welcome models without showing a window, and
 * checks the values they store, the text they build and how often they signal. The settings and
 * app rules tests share a fixture in which both stores sit on one in-memory defaults object, so a
 * test can count writes, refuse them, or change a store behind the model's back. A test typically
 * builds its model, attaches a QSignalSpy once the setup is done so that earlier changes are not
 * counted, then calls setters and compares the model with the store. Outside facts such as login
 * items, running apps and granted access come from small fakes or lambdas over local variables,
 * which a test flips between calls.
 */
#include "app/models/AdvancedSettingsModel.h"
#include "app/models/AppsSettingsModel.h"
#include "app/models/DebugLogModel.h"
#include "app/models/DecisionText.h"
#include "app/models/GeneralSettingsModel.h"
#include "app/models/PermissionsSettingsModel.h"
#include "app/models/WelcomeModel.h"
#include "tests/app/InMemoryDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

// GoogleTest builds a new fixture for each test, so stored values never pass from one test to the
// next.
struct StoreFixture : ::testing::Test {
    // Declared before the stores because members are initialised in declaration order and both
    // stores take this pointer. Tests also use it directly, to read the write count or to make
    // writes fail.
    std::shared_ptr<testing::InMemoryDefaults> defaults =
        std::make_shared<testing::InMemoryDefaults>();
    SettingsStore settings{defaults};
    AppRulesStore rules{defaults};
};

// A login item whose changes fail with the given error.
class BrokenLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    bool needsApproval() const override { return approval; }
    // While an error is set, the call returns it and leaves enabled untouched, so the real state
    // and the requested one differ. Returning nullopt means success.
    std::optional<QString> setEnabled(bool on) override {
        if (error)
            return error;
        enabled = on;
        return std::nullopt;
    }
    bool enabled = false;
    // Independent of enabled, so a test can have a login item that is on and still waits for
    // approval.
    bool approval = false;
    // Set from the start, so the first change fails; a test resets it to let the next one through.
    std::optional<QString> error = QStringLiteral("no autostart folder");
};

using AdvancedModel = StoreFixture;

// Out-of-range input is moved to the nearest bound instead of being refused: letters stay within 5
// to 100 and confidence within 0.5 to 0.95.
TEST_F(AdvancedModel, WritesAreLimitedToTheirRanges) {
    AdvancedSettingsModel model(settings);
    struct Case {
        int letters;
        int stored;
    };
    // 3 is raised to 5 and 250 is lowered to 100, while the bounds 5 and 100 themselves pass
    // unchanged.
    for (const Case c : {Case{3, 5}, Case{250, 100}, Case{25, 25}, Case{5, 5}, Case{100, 100}}) {
        model.setMinimumLetters(c.letters);
        EXPECT_EQ(settings.detection().minimumLetters, c.stored) << c.letters;
    }
    struct Fraction {
        double written;
        double stored;
    };
    // NaN needs its own case because every ordered comparison with it is false, so a plain clamp
    // would let it through. It has to end at the lower bound, 0.5.
    for (const Fraction c : {Fraction{0.3, 0.5}, Fraction{0.99, 0.95}, Fraction{0.75, 0.75},
                             Fraction{std::nan(""), 0.5}}) {
        model.setMinimumConfidence(c.written);
        EXPECT_DOUBLE_EQ(settings.detection().minimumConfidence, c.stored) << c.written;
    }
}

TEST_F(AdvancedModel, TheDebugLogSwitchWritesOnceAndNotifiesOnlyOnAChange) {
    AdvancedSettingsModel model(settings);
    int callbacks = 0;
    settings.setOnChange([&](const DetectionSettings&) { ++callbacks; });
    QSignalSpy changed(&model, &AdvancedSettingsModel::changed);
    // Read after the model exists, so that a write made during construction would not count
    // against the switch.
    const int writesBefore = defaults->writes;
    model.setKeepsDebugLog(true);
    EXPECT_TRUE(settings.detection().keepsDebugLog);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults->writes, writesBefore + 1);
    // Neither the same value again nor a setter fed with its own current value may reach the
    // store's callback or the signal, so both counts stay at 1.
    model.setKeepsDebugLog(true);
    model.setMinimumLetters(model.minimumLetters());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(changed.count(), 1);
}

using GeneralModel = StoreFixture;

TEST_F(GeneralModel, StickyMinutesRoundTowardZeroAndStoreSeconds) {
    FakeLoginItem login(false, false);
    NoUpdater updater;
    GeneralSettingsModel model(settings, login, updater);
    // Changes the store directly, which shows that the model reads its value from there. 90
    // seconds are 1.5 minutes and read as 1; in the other direction 10 minutes are stored as 600
    // seconds.
    settings.modify([](DetectionSettings& d) { d.stickySeconds = 90; });
    EXPECT_EQ(model.stickyMinutes(), 1);
    model.setStickyMinutes(10);
    EXPECT_EQ(settings.detection().stickySeconds, 600);
    // A language is set first so that the nullopt after it has something to clear.
    model.setFallbackLanguage(QuoteLanguage::german);
    model.setFallbackLanguage(std::nullopt);
    EXPECT_EQ(settings.detection().fallbackLanguage, std::nullopt);
    // Attached only now, so the changes above are not counted. Writing the current value back must
    // stay silent, and the flipped value must signal once.
    QSignalSpy changed(&model, &GeneralSettingsModel::detectionChanged);
    model.setUseKeyboardLayout(model.useKeyboardLayout());
    EXPECT_EQ(changed.count(), 0);
    model.setUseKeyboardLayout(!model.useKeyboardLayout());
    EXPECT_EQ(changed.count(), 1);
}

// The languages the user writes in start as the system's with German and English; a change
// stores the whole list, the last language stays, and the unsure-language offers them all.
TEST_F(GeneralModel, TheLanguagesTheUserWritesIn) {
    FakeLoginItem login(false, false);
    NoUpdater updater;
    GeneralSettingsModel model(settings, login, updater);
    // The system tags carry regions. They come first and in their own order, English is already
    // among them, and so only German is added behind them.
    model.setSystemLanguages({"fr-CH", "en-US"});
    using L = QuoteLanguage;
    EXPECT_EQ(model.languages(), (std::vector{L::french, L::english, L::german}));
    // Reading the languages stores nothing: the stored list stays empty until the user makes a
    // first change, and until then the system's languages count.
    EXPECT_TRUE(settings.detection().languages.empty());
    model.setWritesIn(L::polish, true);
    // The first change writes out the whole effective list, not just the addition. System entries
    // keep their region, as in fr-CH, while added ones are bare codes such as de and pl.
    EXPECT_EQ(settings.detection().languages,
              (std::vector<std::string>{"fr-CH", "en-US", "de", "pl"}));
    // Three removals leave Polish alone, and the fourth is ignored, because the list may not
    // become empty through the model.
    model.setWritesIn(L::german, false);
    model.setWritesIn(L::english, false);
    model.setWritesIn(L::french, false);
    model.setWritesIn(L::polish, false);
    EXPECT_EQ(model.languages(), std::vector{L::polish});
    // Swedish is not among the written languages, yet it has to appear among the choices while it
    // is the chosen fallback; otherwise the current value could not be shown.
    model.setFallbackLanguage(L::swedish);
    EXPECT_EQ(model.fallbackChoices(), (std::vector{L::polish, L::swedish}));
    // Languages are named in their own language here, not in that of the interface.
    EXPECT_EQ(decisionText::ruleLanguageWord(L::french), QString::fromUtf8("Français"));
    EXPECT_EQ(decisionText::ruleLanguageWord(L::norwegianBokmal), QString::fromUtf8("Norsk bokmål"));
}

TEST_F(GeneralModel, AFailedLoginChangeShowsTheRealStateAndAProblemUntilASuccess) {
    BrokenLoginItem login;
    NoUpdater updater;
    GeneralSettingsModel model(settings, login, updater);
    QSignalSpy changed(&model, &GeneralSettingsModel::loginChanged);
    // The fake refuses, so the model must go on reporting the login item's own state, false, and
    // not the value that was asked for.
    model.setLaunchesAtLogin(true);
    EXPECT_FALSE(model.launchesAtLogin());
    EXPECT_FALSE(model.loginProblem().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    model.setLaunchesAtLogin(true); // the same failure again changes nothing
    EXPECT_EQ(changed.count(), 1);
    // With the error gone the next call succeeds. Approval is set as well, to show that being on
    // and waiting for approval can hold together.
    login.error.reset();
    login.approval = true;
    model.setLaunchesAtLogin(true);
    EXPECT_TRUE(model.launchesAtLogin());
    EXPECT_TRUE(model.loginNeedsApproval());
    EXPECT_TRUE(model.loginProblem().isEmpty());
    // One signal for the first failure and one for the success, although the success changed the
    // switch, the approval and the problem text at once.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(GeneralModel, UpdateMirrorsWriteTheUpdaterAndNotifyOnlyOnAChange) {
    FakeLoginItem login(false, false);
    NoUpdater updater;
    GeneralSettingsModel model(settings, login, updater);
    QSignalSpy changed(&model, &GeneralSettingsModel::updatesChanged);
    // Checking starts switched on with this updater, so setting it to true again is no change and
    // sends no signal.
    EXPECT_TRUE(model.checksForUpdates());
    model.setChecksForUpdates(true);
    EXPECT_EQ(changed.count(), 0);
    model.setChecksForUpdates(false);
    EXPECT_FALSE(updater.checksAutomatically());
    EXPECT_FALSE(model.downloadsUpdates()); // left as it was
    model.setDownloadsUpdates(true);
    EXPECT_TRUE(updater.downloadsAutomatically());
    // Counts the two real changes, checking off and downloading on. The first call, which repeated
    // the current value, adds nothing.
    EXPECT_EQ(changed.count(), 2);
}

TEST(GeneralModelUrl, TheRequestIsAMailWithEncodedSubjectAndBody) {
    const QUrl url = GeneralSettingsModel::requestLanguageUrl();
    EXPECT_EQ(url.scheme(), "mailto");
    // In a mailto URL the recipient is the path, so an empty path would open a mail addressed to
    // nobody.
    EXPECT_FALSE(url.path().isEmpty());
    // The values are compared fully decoded, which shows that the spaces and both line breaks
    // survive encoding. The last check looks at the encoded form, where a raw space could cut the
    // link short in a mail program.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Another language for Tavelle");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), "Please add this language:\n\n");
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(' '));
}

// Three named applications; the others have no name.
class NamedApps final : public AppDirectory {
public:
    // Searches the running apps only, so org.c.Draw, which is merely installed, has no name here
    // and counts as unnamed.
    std::optional<std::string> displayName(const std::string& id) override {
        for (const AppEntry& app : runningApps())
            if (app.desktopID == id)
                return app.name;
        return std::nullopt;
    }
    // Deliberately out of name order and with mixed case, so a test on sorting cannot pass by
    // keeping the given order.
    std::vector<AppEntry> runningApps() override {
        return {{"org.b.Editor", "Editor"}, {"org.a.App10", "App 10"}, {"org.a.App9", "app 9"}};
    }
    // Two of these are also running, which leaves Draw as the single entry that only the installed
    // list can offer.
    std::vector<AppEntry> installedApps() override {
        return {{"org.a.App10", "App 10"}, {"org.c.Draw", "Draw"}, {"org.b.Editor", "Editor"}};
    }
};

struct AppsModel : StoreFixture {
    // The directory is declared before the model that is built on it; the rules store comes from
    // the base class and so exists earlier still.
    NamedApps directory;
    AppsSettingsModel model{rules, directory};

    // Returns the path of a new file holding the bytes. The QFile is closed, and so flushed, when
    // the function returns, before the caller can read the file. The directory is shared by all
    // tests of the process and deleted at its end.
    QString writeFile(const QByteArray& bytes) {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QString::number(++files) + ".json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Starts at 0 in each test, so names such as 1.json come back in a later test; opening for
    // writing truncates the old content.
    int files = 0;
};

TEST_F(AppsModel, RowsAreSortedByNameAndUnnamedAppsShowTheirId) {
    rules.setRule({}, "org.b.Editor");
    rules.setRule({}, "org.a.App10");
    rules.setRule({}, "org.a.App9");
    rules.setRule({}, "com.unknown");
    std::vector<std::string> names;
    for (const auto& row : model.rows())
        names.push_back(row.name);
    // The order ignores case and compares digits as numbers: 9 comes before 10, where a plain
    // comparison would put "App 10" first. An app without a name is sorted by its id, here between
    // "App 10" and "Editor".
    EXPECT_EQ(names, (std::vector<std::string>{"app 9", "App 10", "com.unknown", "Editor"}));
}

TEST_F(AppsModel, AddingAnAppStoresTheDefaultRuleSelectsItAndRemovesItFromTheMenu) {
    QSignalSpy selection(&model, &AppsSettingsModel::selectionChanged);
    model.addApp({"org.b.Editor", "Editor"});
    EXPECT_EQ(model.selection(), "org.b.Editor");
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(rules.rules().at("org.b.Editor"), AppRule::standard());
    // Of the three running apps one now has a rule, which leaves two to offer.
    EXPECT_EQ(model.addableApps().size(), 2u);
    model.addApp({"org.a.App10", "App 10"});
    model.addApp({"org.a.App9", "app 9"});
    EXPECT_TRUE(model.addableApps().empty());
    // Installed apps that neither run nor have a rule.
    EXPECT_EQ(model.addableInstalledApps(), (std::vector<AppEntry>{{"org.c.Draw", "Draw"}}));
    model.addApp({"org.c.Draw", "Draw"});
    EXPECT_TRUE(model.addableInstalledApps().empty());
}

TEST_F(AppsModel, ClearingTheLanguageOfALockedRuleClearsTheLock) {
    rules.setRule({QuoteMode::alwaysCurly, QuoteLanguage::german, true}, "org.b.Editor");
    // A copy of the row, taken while the rule still had German and the lock.
    const auto row = model.rows().at(0);
    model.setDefaultLanguage(row, std::nullopt);
    EXPECT_EQ(rules.rules().at("org.b.Editor"),
              (AppRule{QuoteMode::alwaysCurly, std::nullopt, false}));
    // The row is older than the cleared language, so the refused lock shows that the stored rule
    // decides, not what the row was when it was read.
    model.setLockLanguage(row, true); // a lock without a language is not kept
    EXPECT_FALSE(rules.rules().at("org.b.Editor").lockLanguage);
}

TEST_F(AppsModel, RemovalWaitsForConfirmation) {
    rules.setRule({}, "org.b.Editor");
    // Without a selection there is nothing to remove, so the request leaves no pending removal to
    // confirm.
    model.requestRemoval();
    EXPECT_FALSE(model.pendingRemoval()); // nothing selected
    model.setSelection("org.b.Editor");
    QSignalSpy pending(&model, &AppsSettingsModel::pendingRemovalChanged);
    model.requestRemoval();
    ASSERT_TRUE(model.pendingRemoval());
    EXPECT_EQ(model.pendingRemoval()->name, "Editor");
    // Cancelling drops just the question: the rule and the selection both stay, so the same
    // removal can be requested again.
    model.cancelRemoval();
    EXPECT_EQ(rules.rules().size(), 1u);
    EXPECT_EQ(model.selection(), "org.b.Editor");
    model.requestRemoval();
    model.confirmRemoval();
    EXPECT_TRUE(rules.rules().empty());
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_FALSE(model.pendingRemoval());
    // One signal each for request, cancel, request and confirm. The request without a selection
    // came before the spy was attached.
    EXPECT_EQ(pending.count(), 4);
}

TEST_F(AppsModel, ImportingTwelveRulesWithThreeKnownSummarisesTenAndCountsTheReplaced) {
    // Builds one JSON object with twelve apps. App01 has an unlocked language, App02 a locked one
    // and the other ten have none, so each wording of the summary occurs. Numbers are padded to
    // two digits so that sorting by id gives numeric order.
    QByteArray file = "{";
    for (int i = 1; i <= 12; ++i)
        file += QStringLiteral("%1\"org.x.App%2\":{\"quoteMode\":\"%3\"%4}")
                    .arg(i > 1 ? "," : "")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(i == 1   ? "alwaysCurly"
                         : i == 2 ? "off"
                                  : "auto")
                    .arg(i == 1   ? ",\"defaultLanguage\":\"de\",\"lockLanguage\":false"
                         : i == 2 ? ",\"defaultLanguage\":\"en\",\"lockLanguage\":true"
                                  : ",\"lockLanguage\":false")
                    .toUtf8();
    file += "}";
    // These three ids are also in the file and count as replaced. org.keep.Me is not, so it must
    // survive the import.
    for (const char* id : {"org.x.App01", "org.x.App05", "org.x.App12"})
        rules.setRule({QuoteMode::off, std::nullopt, false}, id);
    rules.setRule({}, "org.keep.Me");
    model.handleImport(writeFile(file));
    ASSERT_TRUE(model.pendingImport()) << (model.importProblem() ? "problem" : "");
    EXPECT_EQ(model.importTitle(), "Import rules for 12 apps?");
    const QStringList lines = model.importSummary().split('\n');
    // Ten app lines, one line for the two left out and one for the three replaced rules make
    // twelve.
    ASSERT_EQ(lines.size(), 12);
    // An unlocked language is shown by its name alone, while a locked one reads "always English".
    // A rule without a language shows just its mode.
    EXPECT_EQ(lines[0], "org.x.App01: Always Curly, German");
    EXPECT_EQ(lines[1], "org.x.App02: Off, always English");
    EXPECT_EQ(lines[2], "org.x.App03: Auto");
    EXPECT_EQ(lines[10], "and 2 more");
    EXPECT_EQ(lines[11], "Replaces the rules of 3 apps already in the list.");
    model.confirmImport();
    // The import merges: twelve rules from the file plus org.keep.Me make 13, and the three known
    // ids are overwritten, not added twice.
    EXPECT_EQ(rules.rules().size(), 13u);
    EXPECT_EQ(rules.rules().at("org.x.App01").quoteMode, QuoteMode::alwaysCurly);
    EXPECT_FALSE(model.pendingImport());
}

TEST_F(AppsModel, AnEmptyFileImportsNothing) {
    rules.setRule({}, "org.keep.Me");
    // An empty object is a valid rules file, so it still asks for confirmation. Confirming it must
    // not clear the existing rules.
    model.handleImport(writeFile("{}"));
    ASSERT_TRUE(model.pendingImport());
    EXPECT_EQ(model.importTitle(), "Import rules for 0 apps?");
    EXPECT_EQ(model.importSummary(), "");
    model.confirmImport();
    EXPECT_EQ(rules.rules().size(), 1u);
}

TEST_F(AppsModel, ARefusedImportShowsTheProblemAndKeepsAnEarlierPendingOne) {
    // Leaves a valid import waiting, so that the refusal below has something it could wrongly
    // discard.
    model.handleImport(writeFile("{}"));
    QByteArray many = "{";
    // 501 entries are one more than the limit of 500 and thus the smallest file that is refused
    // for its size.
    for (int i = 0; i < 501; ++i)
        many += QStringLiteral("%1\"org.x.A%2\":{\"quoteMode\":\"auto\",\"lockLanguage\":false}")
                    .arg(i ? "," : "")
                    .arg(i)
                    .toUtf8();
    many += "}";
    model.handleImport(writeFile(many));
    ASSERT_EQ(model.importProblem(), RulesFile::Problem::tooManyRules);
    EXPECT_EQ(RulesFile::message(*model.importProblem()), "This file has more than 500 app rules.");
    EXPECT_TRUE(model.pendingImport());
    model.clearImportProblem();
    // A failure of the file dialog is reported as notAFile; the given text does not become a
    // problem of its own.
    model.handleImportFailure("The dialog broke");
    EXPECT_EQ(model.importProblem(), RulesFile::Problem::notAFile);
    // Nothing was confirmed, so neither the pending import nor the refused one may have touched
    // the store.
    EXPECT_TRUE(rules.rules().empty());
}

TEST_F(AppsModel, AnImportThatCannotBeSavedSaysSoUntilAWriteLands) {
    // Set before the import, so the rules reach the store in memory but not the defaults behind
    // it.
    defaults->refusesWrites = true;
    QSignalSpy problem(&model, &AppsSettingsModel::saveProblemChanged);
    model.handleImport(
        writeFile(R"({"org.x.Editor":{"quoteMode":"off","lockLanguage":false}})"));
    model.confirmImport();
    // Shown as imported, and told that it will not outlive Tavelle.
    EXPECT_EQ(rules.rules().size(), 1u);
    EXPECT_EQ(model.saveProblem(), "Couldn’t save the app rules: they apply only until Tavelle "
                                   "quits. Check that memory can be written.");
    EXPECT_EQ(problem.count(), 1);
    // Goes to the rules store and not through the model, so the model has to learn the outcome of
    // the write from the store.
    rules.setQuoteMode(QuoteMode::automatic, "org.x.Other");
    EXPECT_EQ(problem.count(), 1); // still failing: no new notice
    defaults->refusesWrites = false;
    // Any successful write ends the problem, here the removal of another rule. The second signal
    // is the notice going away.
    rules.removeRule("org.x.Other");
    EXPECT_TRUE(model.saveProblem().isEmpty());
    EXPECT_EQ(problem.count(), 2);
}

TEST_F(AdvancedModel, SettingsThatCannotBeSavedSaySoInBothPanes) {
    AdvancedSettingsModel advanced(settings);
    BrokenLoginItem login;
    NoUpdater updater;
    GeneralSettingsModel general(settings, login, updater);
    defaults->refusesWrites = true;
    // The new value is in force at once even though it could not be written.
    advanced.setMinimumLetters(40);
    EXPECT_EQ(settings.detection().minimumLetters, 40);
    EXPECT_TRUE(advanced.saveProblem().startsWith("Couldn’t save these settings"))
        << advanced.saveProblem().toStdString();
    // Both models sit on one settings store, so a failed write made through either shows in both,
    // with the same words.
    EXPECT_EQ(general.saveProblem(), advanced.saveProblem());
    defaults->refusesWrites = false;
    // The flipped value guarantees a real change. An unchanged value might cause no write, and
    // then the problem would stay.
    general.setUseKeyboardLayout(!general.useKeyboardLayout());
    EXPECT_TRUE(advanced.saveProblem().isEmpty());
    EXPECT_TRUE(general.saveProblem().isEmpty());
}

TEST(DecisionTextLines, TheSampleReportReadsLineByLine) {
    DecisionReport report;
    report.appName = "Sample Notes";
    report.desktopID = "com.example.Notes";
    report.fieldRole = "text";
    report.rule = Decision::Rule::curly;
    report.language = QuoteLanguage::german;
    report.languageSource = "detected";
    report.confidence = 0.98;
    report.textSource = TextSource::accessibility;
    report.characters = 42;
    // The locale is passed in so that the percentage does not depend on the machine: 0.98 becomes
    // "98%". Without field facts the report has eight lines.
    EXPECT_EQ(decisionText::lastDecisionLines(report, QLocale(QLocale::English)),
              (QStringList{"App: Sample Notes", "com.example.Notes", "Field: text",
                           "Result: curly", "Language: German from detected", "Confidence: 98%",
                           "Code signals: none", "Text: 42 characters from Accessibility"}));
    EXPECT_EQ(decisionText::lastDecisionLines(std::nullopt), QStringList{"No quote typed yet"});
}

TEST(DecisionTextLines, AbsentFactsAndFieldReports) {
    // Id, field role, language, confidence and text source are left unset. Each line keeps its
    // place and shows a dash or a fallback wording, which is why fixed indexes work below.
    DecisionReport bare;
    bare.appName = "pid 12";
    bare.languageSource = "keyboardLayout";
    bare.codeSignals = {CodeSignal::codeFence, CodeSignal::codeDensity};
    bare.characters = 3;
    // The facts are length, cursor position and whether there is a placeholder. Setting them adds
    // a ninth line, and a missing length reads as "no length".
    bare.field = FieldFacts{std::nullopt, 17, false};
    const QStringList lines = decisionText::lastDecisionLines(bare, QLocale(QLocale::English));
    EXPECT_EQ(lines[1], QString::fromUtf8("–"));
    EXPECT_EQ(lines[2], QString::fromUtf8("Field: –"));
    EXPECT_EQ(lines[4], "Language: straight quotes from keyboardLayout");
    EXPECT_EQ(lines[5], "Confidence: too little text");
    EXPECT_EQ(lines[6], "Code signals: codeFence, codeDensity");
    EXPECT_EQ(lines[7], "Text: 3 typed characters, none from Accessibility");
    EXPECT_EQ(lines[8], "Field reports no length, cursor at 17, no placeholder");
    bare.field = FieldFacts{120, 17, true};
    EXPECT_EQ(decisionText::lastDecisionLines(bare).last(),
              "Field reports 120 characters, cursor at 17, with placeholder");
}

TEST(DecisionTextPercent, FollowsTheLocale) {
    EXPECT_EQ(decisionText::percent(0.98, QLocale(QLocale::English)), "98%");
    EXPECT_EQ(decisionText::percent(0.6, QLocale(QLocale::English)), "60%");
    // German puts a no-break space between number and sign, so the text differs from the English
    // one by more than the language.
    EXPECT_EQ(decisionText::percent(0.98, QLocale(QLocale::German)),
              QString::fromUtf8("98\u00a0%"));
}

// Makes a log entry with a fixed time of day, 13:00:05, so that the formatted time can be compared
// exactly.
DebugLog::Entry entry(int64_t id, DecisionReport report) {
    return {id, QDateTime(QDate(2001, 1, 1), QTime(13, 0, 5)), std::move(report)};
}

TEST(DebugLogRows, ColumnsAndTheCopiedLine) {
    DecisionReport terminal;
    terminal.appName = "Sample Terminal";
    terminal.rule = Decision::Rule::code;
    terminal.languageSource = "keyboardLayout";
    terminal.codeSignals = {CodeSignal::terminal};
    terminal.characters = 7;
    // The report has no field role and no language. The column then says "straight quotes", while
    // the copied line shortens it to "straight".
    const auto row = DebugLogModel::rowFor(entry(1, terminal), QLocale(QLocale::English));
    EXPECT_EQ(row.timeText, "1:00:05 PM");
    EXPECT_EQ(row.field, QString::fromUtf8("–"));
    EXPECT_EQ(row.language, "straight quotes from keyboardLayout");
    EXPECT_EQ(row.text, "7 typed");
    EXPECT_EQ(row.line,
              QString::fromUtf8("1:00:05 PM Sample Terminal –: code straight from "
                                "keyboardLayout, signals [terminal], text typed 7 chars"));
    // The same moment in a locale with a 24-hour clock, which shows that the format follows the
    // locale given.
    EXPECT_EQ(DebugLogModel::timeText(row.time, QLocale(QLocale::German)), "13:00:05");

    // A copy, so the rule and the language source carry over and only the fields set below differ.
    DecisionReport doubtful = terminal;
    doubtful.fieldRole = "text";
    doubtful.language = QuoteLanguage::english;
    doubtful.codeSignals = {CodeSignal::codeFence, CodeSignal::codeDensity};
    doubtful.textSource = TextSource::typedOverAccessibility;
    doubtful.characters = 12;
    const auto second = DebugLogModel::rowFor(entry(2, doubtful), QLocale(QLocale::English));
    EXPECT_EQ(second.text, "12 typed; Accessibility disagreed");
    EXPECT_TRUE(second.line.endsWith(
        "text: code en from keyboardLayout, signals [codeFence,codeDensity], text "
        "typedOverAccessibility 12 chars"))
        << second.line.toStdString();
}

TEST(DebugLogRows, SelectedLinesFollowTableOrderAndIgnoreDroppedIds) {
    DebugLog log;
    DebugLogModel model(log);
    // With neither entries nor a selection the result is empty.
    EXPECT_TRUE(model.selectedLines().isEmpty());
    for (const char* app : {"Old", "Middle", "New"}) {
        DecisionReport report;
        report.appName = app;
        log.add(report, QDateTime::currentDateTime());
    }
    const auto rows = model.rows();
    ASSERT_EQ(rows.size(), 3u);
    // The newest entry comes first, the reverse of the order in which they were added.
    EXPECT_EQ(rows[0].app, "New");
    QSignalSpy selection(&model, &DebugLogModel::selectionChanged);
    // The ids are given against table order, and 999 belongs to no entry. The second call passes
    // the same set in another order, which is no change, so just one signal is sent.
    model.setSelection({rows[1].id, rows[0].id, 999});
    model.setSelection({rows[0].id, rows[1].id, 999});
    EXPECT_EQ(selection.count(), 1);
    const QStringList lines = model.selectedLines();
    ASSERT_EQ(lines.size(), 2);
    // Lines come out in table order whatever the order of selection, and the unknown id adds none.
    EXPECT_EQ(lines[0], rows[0].line);
    EXPECT_EQ(lines[1], rows[1].line);
}

TEST(WelcomeModelStates, ContinueAsksOnceThenOpensSettingsAndAccessClosesIt) {
    bool granted = false, smartQuotes = true;
    int asks = 0;
    // The lambdas answer whether access is granted, ask for it, and tell whether smart quotes are
    // on. They capture by reference, so changing a local changes the next answer.
    WelcomeModel model({[&] { return granted; }, [&] { ++asks; }, [&] { return smartQuotes; }});
    EXPECT_EQ(model.primary(), WelcomeModel::Primary::askForAccess);
    EXPECT_TRUE(model.smartQuotesOn());
    // The return value names the action this press performed, not the state after it. The first
    // press asks; the second leads to the privacy settings and does not ask again.
    EXPECT_EQ(model.pressPrimary(), WelcomeModel::Primary::askForAccess);
    EXPECT_EQ(asks, 1);
    EXPECT_TRUE(model.hasAsked());
    EXPECT_EQ(model.pressPrimary(), WelcomeModel::Primary::openPrivacySettings);
    EXPECT_EQ(asks, 1);
    QSignalSpy changed(&model, &WelcomeModel::changed);
    model.checkOnce();
    EXPECT_EQ(changed.count(), 0);
    // Two facts change before one check, and they must be reported with a single signal.
    granted = true;
    smartQuotes = false;
    model.checkOnce();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.primary(), WelcomeModel::Primary::close);
    EXPECT_FALSE(model.smartQuotesOn());
    granted = false; // withdrawn: back to the asked state, never to the first one
    model.checkOnce();
    EXPECT_EQ(model.primary(), WelcomeModel::Primary::openPrivacySettings);
}

TEST(WelcomeModelStates, AnInputMethodSessionOpensTheKeyboardSettingsThenCloses) {
    bool serving = false;
    int asks = 0;
    // The fourth argument marks an input method session and the fifth tells whether the input
    // method is serving. Access is granted here, which would otherwise make the button close the
    // window.
    WelcomeModel model({[] { return true; }, [&] { ++asks; }, [] { return false; }, true,
                        [&] { return serving; }});
    // Access to the accessibility bus is no matter here.
    EXPECT_EQ(model.primary(), WelcomeModel::Primary::openKeyboardSettings);
    EXPECT_EQ(model.pressPrimary(), WelcomeModel::Primary::openKeyboardSettings);
    EXPECT_EQ(asks, 0);
    // Pressing once is enough to move on to closing, although the input method is not serving yet.
    EXPECT_EQ(model.primary(), WelcomeModel::Primary::close);
    QSignalSpy changed(&model, &WelcomeModel::changed);
    serving = true;
    model.checkOnce();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.isInputMethodServing());
}

TEST(PermissionsModelWatch, ChecksOnlyWhileWatchedAndNotifiesOnAChange) {
    bool granted = false;
    int checks = 0;
    PermissionsSettingsModel model([&] {
        ++checks;
        return granted;
    });
    EXPECT_FALSE(model.hasAccessibility());
    EXPECT_FALSE(model.isWatching());
    QSignalSpy changed(&model, &PermissionsSettingsModel::hasAccessibilityChanged);
    granted = true;
    model.startWatching(); // shows the current state at once
    EXPECT_TRUE(model.hasAccessibility());
    EXPECT_TRUE(model.isWatching());
    model.checkOnce();
    EXPECT_EQ(changed.count(), 1);
    model.stopWatching();
    EXPECT_FALSE(model.isWatching());
    // One check each from the constructor, startWatching and checkOnce. Reading hasAccessibility
    // uses the remembered answer, or the count would be higher.
    EXPECT_EQ(checks, 3);
}

TEST(PermissionsModelWatch, AnAccessWatchReplacesTheTimer) {
    bool granted = false;
    int checks = 0;
    // Declared before both models, which hold its address, so it is destroyed after them.
    AccessWatch watch;
    PermissionsSettingsModel permissions(
        [&] {
            ++checks;
            return granted;
        },
        &watch);
    WelcomeModel welcome({[&] {
                              ++checks;
                              return granted;
                          },
                          [] {}, [] { return false; }, false, [] { return false; }, &watch});
    // Drops the checks made during construction. From here each start adds one check, giving 2,
    // and one notification makes both models check again, giving 4.
    checks = 0;
    permissions.startWatching();
    welcome.startWatching();
    EXPECT_TRUE(permissions.isWatching());
    EXPECT_TRUE(welcome.isWatching());
    EXPECT_EQ(checks, 2);
    granted = true;
    watch.notify();
    EXPECT_TRUE(permissions.hasAccessibility());
    EXPECT_TRUE(welcome.hasAccess());
    EXPECT_EQ(checks, 4);
    permissions.stopWatching();
    welcome.stopWatching();
    // Both models have stopped, so this notification must reach neither and the count stays at 4.
    watch.notify();
    EXPECT_EQ(checks, 4) << "nothing is asked once the windows are gone";
    EXPECT_FALSE(permissions.isWatching());
}

} // namespace
} // namespace tavelle
