/*
 * Runs the whole application object with in-memory settings and a quiet backend, and compares the
 * tray menu, the windows and the stored values with what a user should find. Views::make builds
 * and starts a TavelleApp. A test then changes its model or works its widgets by object name, and
 * reads the result back from menus, labels or the stores. Each app made in a test shares the
 * fixture's defaults, so a value left by one app is seen by the next unless it is cleared. Menus
 * and rows may be rebuilt after a change, so tests look them up again instead of keeping old
 * pointers. main has to create the QApplication before a test touches a widget.
 */
#include "app/models/DecisionText.h"
#include "app/services/MailProgram.h"
#include "app/state/AppIdentity.h"
#include "platform/fake/FakeAppLookup.h"
#include "program/TavelleApp.h"
#include "tests/app/InMemoryDefaults.h"
#include "tests/app/QuietBackend.h"
#include "ui/AppsPane.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

// Shared by the tests that need a running application. The apps are locals of the test bodies, so
// they are destroyed before these members, which the callbacks passed to them refer to.
struct Views : ::testing::Test {
    QuietBackend backend;
    std::shared_ptr<testing::InMemoryDefaults> defaults =
        std::make_shared<testing::InMemoryDefaults>();

    std::vector<bool> settingsPagesOpened; // true: accessibility, false: keyboard

    // Builds an app from a launch scenario and starts it before handing it over. Accessibility is
    // off in every app made here; a test that needs it on sets it through the model.
    std::unique_ptr<TavelleApp> make(LaunchScenario scenario = LaunchScenario::sample,
                                     bool inputMethodSession = false) {
        LaunchEnvironment launch;
        launch.scenario = scenario;
        // Both access callbacks answer false, so asking for access is refused as well, and the
        // windows stay in the state that sends the user to the settings.
        TavelleApp::Desktop desktop{.isGranted = [] { return false; },
                                    .requestAccess = [] { return false; },
                                    .openSettingsPage =
                                        [this](bool accessibility) {
                                            // Keeps the order and the number of the requests, so a
                                            // test can tell one opened page from two.
                                            settingsPagesOpened.push_back(accessibility);
                                            return true;
                                        },
                                    .isInputMethodSession = inputMethodSession};
        auto app = std::make_unique<TavelleApp>(
            TavelleApp::Setup{launch, defaults, AppServices::forLaunch(launch, defaults, backend),
                              [] { return nullptr; }, desktop, false});
        app->start(true);
        return app;
    }
};

// Flattens a menu into its texts with "--" for a separator, so one list comparison covers wording,
// order and grouping.
QStringList texts(const QMenu& menu) {
    QStringList list;
    for (QAction* action : menu.actions())
        list << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return list;
}

// Matches the whole text and gives the first hit, or null when there is none. Most callers use the
// result unchecked because the entry must exist; others compare it with null to show that an entry
// is gone.
QAction* find(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(Views, TheTrayMenuOfTheSampleLaunch) {
    auto app = make();
    QMenu& menu = app->tray()->menu();
    QStringList expected{"About Tavelle",
                         "Settings…",
                         "--",
                         "Needs Accessibility access to change quotes",
                         "Turn On Accessibility…",
                         "--",
                         "Quotes in Sample Notes",
                         "Last Decision",
                         "--",
                         "Quit Tavelle"};
    // Only a build with a release feed offers a check, and the sample launch's updater cannot.
    if (!tavelleUpdateFeedUrl.empty()) {
        // Index 2 lies behind "About Tavelle" and "Settings…" and ahead of the first separator, so
        // the entry joins the first group.
        expected.insert(2, "Check for Updates…");
        EXPECT_FALSE(find(menu, "Check for Updates…")->isEnabled());
    }
    EXPECT_EQ(texts(menu), expected);
    EXPECT_FALSE(app->tray()->showsTyping());
    EXPECT_EQ(app->tray()->icon().toolTip(),
              "Tavelle – Needs Accessibility access to change quotes");
    // The status line is information and not a command, so it must be greyed out.
    EXPECT_FALSE(find(menu, "Needs Accessibility access to change quotes")->isEnabled());
    EXPECT_EQ(find(menu, "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(find(menu, "Quit Tavelle")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // A submenu hangs on its action: menu() is null for a plain entry, hence the check before it
    // is read.
    QMenu* last = find(menu, "Last Decision")->menu();
    ASSERT_TRUE(last);
    EXPECT_EQ(texts(*last).first(), "App: Sample Terminal");
}

// A decision per quote key rebuilds the menu: the submenus of earlier builds must go with it,
// and the menu shows the latest decision.
TEST_F(Views, TheTrayMenuKeepsNoSubmenusOfEarlierDecisions) {
    auto app = make();
    // The reports are named "App 0" to "App 49", so the name in the menu tells which one was shown
    // last.
    for (int i = 0; i < 50; ++i) {
        DecisionReport report;
        report.appName = "App " + std::to_string(i);
        app->model().handleDecision(report);
        QCoreApplication::processEvents();
        // No event loop is running through exec() here, so deletions asked for with deleteLater
        // are carried out by sending their events explicitly. Without this, menus already given up
        // could still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QMenu& menu = app->tray()->menu();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only direct children count: a submenu left behind by any of the 50 rounds would push the
    // number above two.
    EXPECT_EQ(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 2); // picker, last
    QMenu* last = find(menu, "Last Decision")->menu();
    ASSERT_TRUE(last);
    EXPECT_EQ(texts(*last).first(), "App: App 49");
}

TEST_F(Views, ThePickerMarksTheStoredModeAndAChoiceStoresIt) {
    auto app = make();
    QMenu* picker = find(app->tray()->menu(), "Quotes in Sample Notes")->menu();
    ASSERT_TRUE(picker);
    // Finds the picker anew on each call, because a stored choice may have replaced the submenu.
    // An empty string means that no entry is checked.
    auto checked = [&] {
        QMenu* current = find(app->tray()->menu(), "Quotes in Sample Notes")->menu();
        for (QAction* action : current->actions())
            if (action->isChecked())
                return action->text();
        return QString();
    };
    EXPECT_EQ(checked(), "Auto"); // no rule yet
    // Triggering the action stands for the user's click. The events are handled before the stores
    // and the menu are read, so that queued work has run.
    find(*picker, "Always Straight")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->model().rulesStore().rules().at("com.example.Notes").quoteMode,
              QuoteMode::alwaysStraight);
    EXPECT_EQ(checked(), "Always Straight");
    // An application without a desktop id has no picker.
    app->model().handleFrontApplication({std::nullopt, "pid 7"});
    // Neither name may be left: the new application gets no picker, and the one of the previous
    // application must go with it.
    EXPECT_EQ(find(app->tray()->menu(), "Quotes in pid 7"), nullptr);
    EXPECT_EQ(find(app->tray()->menu(), "Quotes in Sample Notes"), nullptr);
}

TEST_F(Views, TheSettingsWindowOpensOnTheStoredPaneAndKeepsTheNewOne) {
    // An invalid QVariant stands for a pane that was never stored. Names are matched exactly:
    // "apps" opens tab 1, while "Apps" is unknown and falls back to tab 0, as a missing value
    // does.
    struct Case {
        QVariant stored;
        int tab;
    };
    for (const Case& c : {Case{"apps", 1}, Case{"advanced", 3}, Case{"Apps", 0}, Case{{}, 0}}) {
        // The previous round left "permissions" in the shared defaults; without clearing, the case
        // with nothing stored would open on that pane.
        defaults->values.clear();
        if (c.stored.isValid())
            defaults->values.insert("settingsPane", c.stored);
        auto app = make();
        app->openSettings();
        EXPECT_EQ(app->settingsWindow()->tabs()->currentIndex(), c.tab)
            << c.stored.toString().toStdString();
        // Tab 2 is the starting tab of none of the cases, so this is a real change each time.
        // QTabWidget does not signal a switch to the tab that is already current, and nothing
        // would be stored.
        app->settingsWindow()->tabs()->setCurrentIndex(2);
        EXPECT_EQ(defaults->values.value("settingsPane"), "permissions");
    }
}

// Without a mail program a mailto: link opens a chooser of programs at best: the address is
// offered instead, to copy.
TEST_F(Views, WithoutAMailProgramTheRequestOffersTheAddress) {
    // The outcome depends on the desktop the test runs on: with a handler for mail links, the
    // click would go to that program instead of the dialog.
    if (!MailProgram::defaultHandler().isEmpty())
        GTEST_SKIP() << "this desktop has a mail program";
    auto app = make();
    app->openSettings();
    auto* request = app->settingsWindow()->findChild<QPushButton*>("requestLanguage");
    ASSERT_TRUE(request);
    request->click();
    // The box can be looked up here only because click() returns while it is open; a dialog run
    // with exec() would block the test.
    auto* box = app->settingsWindow()->findChild<QMessageBox*>("requestLanguageDialog");
    ASSERT_TRUE(box);
    // Built from pointer and length, so the text need not end in a zero byte.
    const QString address =
        QString::fromUtf8(tavelleSupportAddress.data(), qsizetype(tavelleSupportAddress.size()));
    EXPECT_TRUE(box->text().contains(address));
    QPushButton* copy = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Copy Address")
            copy = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(copy);
    // A QMessageBox normally closes on any of its buttons, so staying open after the copy is
    // behaviour of its own that has to be kept.
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    EXPECT_TRUE(box->isVisible()) << "copying leaves the address on screen";
    box->close();
}

// The steps build on each other: no rules, one added app, a language chosen, a removal cancelled,
// then a failed and a successful write. Moving a step changes the row and rule counts expected
// after it.
TEST_F(Views, TheAppsPaneFollowsTheRules) {
    auto app = make();
    app->openSettings();
    AppsPane* pane = app->settingsWindow()->appsPane();
    auto* exportButton = pane->findChild<QPushButton*>("exportRules");
    auto* removeButton = pane->findChild<QPushButton*>("removeApp");
    auto* placeholder = pane->findChild<QWidget*>("appRulesPlaceholder");
    // The Apps tab has to be in front first: isVisible() is false for widgets on a page that is
    // not shown.
    app->settingsWindow()->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_FALSE(removeButton->isEnabled());
    EXPECT_TRUE(placeholder->isVisible());
    app->settingsWindow()->resize(900, 700);
    QCoreApplication::processEvents();
    QWidget* viewport = pane->table()->viewport();
    // The viewport's origin is mapped into the pane, so both rectangles use the same coordinates.
    // The check comes after a resize to catch a placeholder placed just once.
    EXPECT_EQ(placeholder->geometry(),
              QRect(viewport->mapTo(pane, QPoint(0, 0)), viewport->size())); // follows the view
    // The empty state is also told to assistive technology through the table's description, which
    // has to be emptied again when the first row arrives.
    EXPECT_TRUE(pane->table()->accessibleDescription().startsWith("No App Rules"));

    app->apps().addApp({"com.example.Mail", "Sample Mail"});
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(removeButton->isEnabled()); // the added app is selected
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_TRUE(pane->table()->accessibleDescription().isEmpty());
    QTableWidget* table = pane->table();
    ASSERT_EQ(table->rowCount(), 1);
    // Column 3 holds a container with the check box inside, so it is searched for; in column 2 the
    // combo box is the cell widget itself.
    auto* lock = table->cellWidget(0, 3)->findChild<QCheckBox*>();
    // With no language chosen there is nothing to lock, so the box stays disabled until the combo
    // box below sets one.
    EXPECT_FALSE(lock->isEnabled());
    EXPECT_EQ(lock->accessibleName(), "Always This Language in Sample Mail");
    auto* language = qobject_cast<QComboBox*>(table->cellWidget(0, 2));
    language->setCurrentIndex(1);
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    Q_EMIT language->activated(1);
    // Fetched again because the choice may have rebuilt the row's widgets, which would leave the
    // earlier pointer dangling.
    lock = table->cellWidget(0, 3)->findChild<QCheckBox*>();
    EXPECT_TRUE(lock->isEnabled());

    // Removal: Return hits Cancel, the default button.
    removeButton->click();
    ASSERT_TRUE(pane->dialog());
    QTest::keyClick(pane->dialog(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Cancelling has to do both: keep the rule in the store and forget the pending removal.
    EXPECT_EQ(app->model().rulesStore().rules().size(), 1u);
    EXPECT_FALSE(app->apps().pendingRemoval());

    // A rule that cannot be saved shows, and so does the pane's problem until a write lands.
    auto* saveProblem = pane->findChild<QLabel*>("saveProblem");
    ASSERT_TRUE(saveProblem);
    EXPECT_FALSE(saveProblem->isVisible());
    defaults->refusesWrites = true;
    app->apps().addApp({"com.example.Notes", "Sample Notes"});
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_TRUE(saveProblem->isVisible());
    EXPECT_TRUE(saveProblem->text().startsWith("Couldn’t save the app rules"));
    defaults->refusesWrites = false;
    app->apps().addApp({"com.example.Mail2", "Sample Mail 2"});
    EXPECT_FALSE(saveProblem->isVisible());
}

// A language checked in the General pane is recognised, offered when unsure and for an app.
TEST_F(Views, TheLanguagesYouWriteFeedTheChoices) {
    auto app = make();
    // Fixes the system languages before the window is built, so the choices do not depend on the
    // machine's locale.
    app->general().setSystemLanguages({"en-US"});
    app->openSettings();
    auto* written = app->settingsWindow()->findChild<QListWidget*>("writtenLanguages");
    auto* fallback = app->settingsWindow()->findChild<QComboBox*>("fallbackLanguage");
    ASSERT_TRUE(written && fallback);
    ASSERT_EQ(written->count(), 20);
    EXPECT_EQ(written->item(0)->checkState(), Qt::Checked); // German
    EXPECT_EQ(written->item(2)->text(), QString::fromUtf8("Français"));
    // Polish is not on offer before it is checked, which shows that the later hit comes from the
    // check mark.
    EXPECT_EQ(fallback->findText(QString::fromUtf8("Polski")), -1);
    // Changing a list item by program emits itemChanged, so unlike the combo boxes this needs no
    // signal sent by hand.
    written->item(9)->setCheckState(Qt::Checked); // Polish
    EXPECT_EQ(app->model().settingsStore().detection().languages,
              (std::vector<std::string>{"en-US", "de", "pl"}));
    const int polish = fallback->findText(QString::fromUtf8("Polski"));
    ASSERT_GE(polish, 0);
    Q_EMIT fallback->activated(polish);
    EXPECT_EQ(app->model().settingsStore().detection().fallbackLanguage, QuoteLanguage::polish);

    // The app is added after Polish was checked, so its language box has to be filled from the
    // current list of written languages.
    app->apps().addApp({"com.example.Mail", "Sample Mail"});
    auto* language =
        qobject_cast<QComboBox*>(app->settingsWindow()->appsPane()->table()->cellWidget(0, 2));
    ASSERT_TRUE(language);
    EXPECT_GE(language->findText(QString::fromUtf8("Polski")), 0);
}

TEST_F(Views, TheAdvancedStepperStepsByFiveWithinItsRange) {
    auto app = make();
    app->openSettings();
    app->settingsWindow()->tabs()->setCurrentIndex(3);
    auto* letters = app->settingsWindow()->findChild<QSpinBox*>("minimumLetters");
    ASSERT_TRUE(letters);
    // One step of five ends at 25, so the stepper starts from 20.
    letters->stepUp();
    EXPECT_EQ(app->model().settingsStore().detection().minimumLetters, 25);
    // Set through the model and not the widget, so this also shows that the spin box follows: one
    // that had stayed at 25 would step to 30. At 100, the upper end, a further step changes
    // nothing.
    app->advanced().setMinimumLetters(100);
    letters->stepUp();
    EXPECT_EQ(app->model().settingsStore().detection().minimumLetters, 100);
    auto* label = qobject_cast<QLabel*>(
        qobject_cast<QFormLayout*>(letters->parentWidget()->layout())->labelForField(letters));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Minimum Letters") << "the stepper shows the value, once";
    EXPECT_EQ(letters->text(), "100");
    app->showDebugLog();
    auto* first = app->debugLogWindow();
    // Asking for the log again must reuse the open window and not create a second one.
    app->showDebugLog();
    EXPECT_EQ(app->debugLogWindow(), first);
}

TEST_F(Views, CtrlCCopiesTheSelectedLogLinesInTableOrder) {
    auto app = make();
    app->showDebugLog();
    QTableView* table = app->debugLogWindow()->table();
    ASSERT_EQ(table->model()->rowCount(), 2);
    // Row 1 is selected before row 0 on purpose, so a copy in the order of selection would fail.
    // Select adds to what is already selected, and Rows widens it to the full line.
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->setFocus();
    // Emptied first, so that text left on the clipboard cannot pass for a copy.
    QApplication::clipboard()->clear();
    QTest::keySequence(table, QKeySequence::Copy);
    const QStringList lines = app->debugLog().selectedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("Sample Terminal"));
    EXPECT_EQ(QApplication::clipboard()->text(), lines.join('\n'));
    // The selection outlives the window.
    app->debugLogWindow()->close();
    // Deleting the window takes its table along, so table must not be used from here on. The
    // selection can come back only if it is kept outside the window.
    delete app->debugLogWindow();
    app->showDebugLog();
    EXPECT_EQ(app->debugLogWindow()->table()->selectionModel()->selectedRows().size(), 2);
}

TEST_F(Views, TheWelcomeWindowOfTheWelcomeScenario) {
    auto app = make(LaunchScenario::welcome);
    ASSERT_TRUE(app->showsWelcome());
    WelcomeWindow* welcome = app->welcomeWindow();
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->primaryButton()->text(), "Turn On Accessibility");
    EXPECT_TRUE(welcome->findChild<QPushButton*>("welcomeKeyboardSettings"));
    // Return works the primary button. The request for access is refused here, so the button then
    // leads to the system settings instead.
    QTest::keyClick(welcome, Qt::Key_Return);
    EXPECT_EQ(welcome->primaryButton()->text(), "Open Accessibility Settings");
    EXPECT_EQ(welcome->primaryButton()->objectName(), "welcomeContinue");
    auto sample = make(LaunchScenario::sample);
    EXPECT_FALSE(sample->showsWelcome());
    EXPECT_EQ(sample->welcomeWindow(), nullptr);
}

// In a Wayland session Tavelle types through its input source: the welcome window tells how to
// add it and the tray whether it is served; both offer accessibility, while it is off, for
// telling the apps apart.
TEST_F(Views, AnInputMethodSessionLeadsToTheInputSource) {
    auto app = make(LaunchScenario::welcome, true);
    WelcomeWindow* welcome = app->welcomeWindow();
    ASSERT_TRUE(welcome);
    // Joins the texts of the labels not hidden inside the window. isVisibleTo asks about
    // visibility relative to the window, so the result does not depend on the window itself being
    // on screen.
    auto labels = [welcome] {
        // Rows made while the window is shown appear once the events are handled.
        QCoreApplication::processEvents();
        QString all;
        for (const QLabel* label : welcome->findChildren<QLabel*>())
            if (label->isVisibleTo(welcome))
                all += label->text() + '\n';
        return all;
    };
    EXPECT_EQ(welcome->primaryButton()->text(), "Open Keyboard Settings");
    EXPECT_TRUE(labels().contains("Add Tavelle as an Input Source"));
    EXPECT_TRUE(labels().contains("Settings › Keyboard › Input Sources"));
    EXPECT_TRUE(labels().contains("IBus daemon")); // not served yet
    EXPECT_FALSE(labels().contains("Uses Accessibility"));
    QTest::keyClick(welcome, Qt::Key_Return);
    // Exactly one page was opened, and false means the keyboard page, not the accessibility one.
    EXPECT_EQ(settingsPagesOpened, std::vector<bool>{false});
    EXPECT_EQ(welcome->primaryButton()->text(), "Close");
    app->model().setInputMethodServing(true);
    // The model has changed; checkOnce makes the welcome state look at it now, before the labels
    // are read.
    app->welcome().checkOnce();
    EXPECT_TRUE(labels().contains("Add a Tavelle input source there"));
    // Accessibility off: what that costs, and the way to switch it on; gone once it is on.
    EXPECT_TRUE(labels().contains("Per-App Rules Need Accessibility"));
    EXPECT_TRUE(labels().contains("per-app rules do not apply"));
    auto* turnOn = welcome->findChild<QPushButton*>("welcomeTurnOnAccessibility");
    ASSERT_TRUE(turnOn);
    EXPECT_EQ(turnOn->text(), "Turn On Accessibility…");
    app->model().setAccessibilityOn(true);
    app->welcome().checkOnce();
    EXPECT_FALSE(labels().contains("Per-App Rules Need Accessibility"));
    EXPECT_FALSE(welcome->findChild<QPushButton*>("welcomeTurnOnAccessibility"));

    struct Case {
        bool session;
        bool serving;
        bool accessibility;
        QStringList status; // the menu's lines between its first two separators
    };
    const QString shared = "Accessibility off: all apps share one rule and language";
    // Accessibility only adds lines in an input method session, where typing goes through the
    // input source. Outside such a session it is the main way, so its absence comes first and the
    // served input source is mentioned last.
    const Case cases[] = {
        {true, true, true, {"Typing curly quotes through the Tavelle input source"}},
        {true,
         true,
         false,
         {"Typing curly quotes through the Tavelle input source", shared,
          "Turn On Accessibility…"}},
        {true,
         false,
         false,
         {"Input source not served: IBus is not running", shared, "Turn On Accessibility…"}},
        {false,
         true,
         false,
         {"Needs Accessibility access to change quotes", "Turn On Accessibility…",
          "Also through the Tavelle input source"}},
    };
    for (const Case& c : cases) {
        auto sample = make(LaunchScenario::sample, c.session);
        sample->model().setInputMethodServing(c.serving);
        sample->model().setAccessibilityOn(c.accessibility);
        QMenu& trayMenu = sample->tray()->menu();
        const QStringList menu = texts(trayMenu);
        const qsizetype first = menu.indexOf("--");
        // Cuts out the lines between the first two separators. With separators at 2 and 4 this is
        // mid(3, 1), the single status line. An update entry shifts both positions alike and does
        // no harm.
        EXPECT_EQ(menu.mid(first + 1, menu.indexOf("--", first + 1) - first - 1), c.status)
            << c.session << c.serving << c.accessibility;
        // The shared-rule line is missing in some cases, so it is checked only where it appears;
        // like the other status text it must not be clickable.
        if (QAction* status = find(trayMenu, shared)) {
            EXPECT_FALSE(status->isEnabled());
        }
    }
}

TEST_F(Views, GermanComesFromTheBuiltTranslations) {
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German), "tavelle", "_", TAVELLE_BUILD_TRANSLATIONS));
    // Installed before the app is made, because texts already built would stay English.
    QCoreApplication::installTranslator(&german);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    auto app = make();
    const QStringList menu = texts(app->tray()->menu());
    QStringList last = texts(*find(app->tray()->menu(), "Letzte Entscheidung")->menu());
    // Works on a copy, so the model's own decision keeps its confidence. 0.98 has to appear as "98
    // %" with a no-break space, as German writes it.
    DecisionReport report = *app->model().lastDecision();
    report.confidence = 0.98;
    const QStringList lines = decisionText::lastDecisionLines(report);
    // Translator and default locale affect the whole process, so both are put back before the
    // results are compared; otherwise later tests would look for English texts in a German menu.
    QCoreApplication::removeTranslator(&german);
    QLocale::setDefault(before);
    EXPECT_EQ(menu.first(), "Über Tavelle");
    EXPECT_TRUE(menu.contains("Anführungszeichen in Sample Notes"));
    EXPECT_EQ(last.first(), "App: Sample Terminal");
    EXPECT_TRUE(lines.contains(QString::fromUtf8("Sicherheit: 98\u00a0%")));
    EXPECT_TRUE(lines.contains("Ergebnis: code")); // raw rule names stay
}

// Explanations are set apart from the main text and still readable, on light and dark themes.
TEST(SecondaryText, KeepsAContrastOfAtLeastFourAndAHalf) {
    struct Case {
        QColor text, window;
    };
    // Covers dark text on a light window, light on dark, and a main text that is already a
    // softened grey.
    for (const Case& c :
         {Case{Qt::black, QColor(0xef, 0xef, 0xef)}, Case{Qt::white, QColor(0x2a, 0x2e, 0x32)},
          Case{QColor(0x30, 0x30, 0x30), Qt::white}}) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, c.text);
        palette.setColor(QPalette::Window, c.window);
        const QColor secondary = ui::secondaryTextColor(palette);
        EXPECT_GE(ui::contrastRatio(secondary, c.window), 4.5) << c.window.name().toStdString();
        // Returning the main text colour unchanged would pass the contrast check, so this second
        // condition is needed.
        EXPECT_NE(secondary, c.text) << "still set apart from the main text";
    }
}

} // namespace
} // namespace tavelle

// A main of its own is needed because widgets require a QApplication. The platform is set before
// that object exists, since its constructor picks the platform plugin; a value already in the
// environment wins.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets without a display, also when the test list is read at build time.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
