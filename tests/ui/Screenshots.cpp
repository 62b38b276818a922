// Renders every window, every settings pane and the tray menu of the sample launch into PNG
// files, for people to look at: screenshots OUTDIR. The locale comes from the environment.
#include "app/state/LaunchEnvironment.h"
#include "platform/fake/FakeAppLookup.h"
#include "program/TavelleApp.h"
#include "tests/app/InMemoryDefaults.h"
#include "tests/app/QuietBackend.h"
#include "ui/AppsPane.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

namespace tavelle {
namespace {

// Handling events can post new ones, for example for layout and repainting, so several rounds are
// run instead of one.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Settles first so that the picture shows the finished layout. A failed write is printed and
// returned, not fatal, so the caller can go on with the next picture.
bool save(QWidget* widget, const QString& path) {
    settle();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qUtf8Printable(path));
    return ok;
}

// inputMethodSession: a Wayland session, where Tavelle types through its input source.
std::unique_ptr<TavelleApp> makeApp(LaunchScenario scenario, bool inputMethodSession = false) {
    LaunchEnvironment launch;
    launch.scenario = scenario;
    // New defaults for each app, so rules added in one scenario do not appear in the next.
    auto defaults = std::make_shared<testing::InMemoryDefaults>();
    // Static because it has to outlive this function; all apps made here share it.
    static QuietBackend backend;
    // Access is never granted and asking for it changes nothing, so the pictures do not depend on
    // the rights of the machine they are made on.
    TavelleApp::Desktop desktop{.isGranted = [] { return false; },
                                .requestAccess = [] { return false; },
                                .openSettingsPage = [](bool) { return true; },
                                .isInputMethodSession = inputMethodSession};
    auto app = std::make_unique<TavelleApp>(
        TavelleApp::Setup{launch, defaults, AppServices::forLaunch(launch, defaults, backend),
                          [] { return nullptr; }, desktop, false});
    app->start(true);
    return app;
}

} // namespace
} // namespace tavelle

// Exits with 0 when every picture was written, 1 when at least one failed and 2 on wrong usage.
int main(int argc, char** argv) {
    using namespace tavelle;
    // Comes before the argument check because QApplication removes the options it knows, such as
    // -platform, from argc. What remains should be the program name and OUTDIR.
    QApplication qapp(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // One translator for the program's texts and one for Qt's own. The application does not take
    // ownership, so both live as long as main. If no translation is found, the source texts are
    // shown.
    QTranslator own, qt;
    if (own.load(QLocale(), "tavelle", "_", TAVELLE_BUILD_TRANSLATIONS))
        qapp.installTranslator(&own);
    if (qt.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qapp.installTranslator(&qt);
    // Just the language part of the locale: de_CH gives "de", and the tray menu is then saved as
    // OUTDIR/de-menu.png.
    const QString lang = QLocale().name().left(2);
    auto file = [&](const char* name) { return out + "/" + lang + "-" + name + ".png"; };
    bool ok = true;

    {
        // Each scenario has its own block, so one app is destroyed before the next is made.
        auto app = makeApp(LaunchScenario::sample);
        // A rule, so that the Apps table has rows; the settings go through the models.
        app->apps().addApp({"com.example.Mail", "Sample Mail"});
        app->apps().addApp({"com.example.Notes", "Sample Notes"});
        app->apps().setDefaultLanguage(app->apps().rows()[1], QuoteLanguage::german);
        // Must follow the language, since a lock on a rule without a language is not kept. The
        // rows are read again to work from the current rule.
        app->apps().setLockLanguage(app->apps().rows()[1], true);
        app->model().rulesStore().setQuoteMode(QuoteMode::alwaysStraight, "com.example.Mail");

        QMenu& menu = app->tray()->menu();
        // Unlike exec, popup returns at once, so the open menu can be grabbed from here.
        menu.popup(QPoint(0, 0));
        ok &= save(&menu, file("menu"));
        // Files are named by position: the first submenu is menu-quotes and a later one menu-last,
        // so reordering the tray menu would swap the pictures.
        int submenu = 0;
        for (QAction* action : menu.actions())
            if (action->menu()) {
                action->menu()->popup(QPoint(0, 0));
                ok &= save(action->menu(), file(++submenu == 1 ? "menu-quotes" : "menu-last"));
                action->menu()->hide();
            }
        menu.hide();

        app->openSettings();
        SettingsWindow* settings = app->settingsWindow();
        // Must list the panes in the order of the tabs, because the index picks both the tab and
        // the file name.
        const char* panes[] = {"general", "apps", "permissions", "advanced"};
        for (int i = 0; i < 4; ++i) {
            settings->tabs()->setCurrentIndex(i);
            ok &= save(settings, file((std::string("settings-") + panes[i]).c_str()));
        }
        // The filled Apps pane is already saved, so the rules can go now to show the empty table.
        // The loop above ended on the last tab, hence the switch back to index 1.
        for (const auto& row : app->apps().rows())
            app->model().rulesStore().removeRule(row.id);
        settings->tabs()->setCurrentIndex(1);
        ok &= save(settings, file("settings-apps-empty"));

        app->showDebugLog();
        ok &= save(app->debugLogWindow(), file("debuglog"));
        app->showAbout();
        ok &= save(app->aboutDialog(), file("about"));
    }
    {
        auto app = makeApp(LaunchScenario::empty);
        app->showDebugLog();
        ok &= save(app->debugLogWindow(), file("debuglog-empty"));
    }
    {
        auto app = makeApp(LaunchScenario::welcome);
        ok &= save(app->welcomeWindow(), file("welcome"));
        // The first press asks for access, which the desktop above refuses, so the window moves to
        // its asked state.
        app->welcomeWindow()->primaryButton()->click();
        ok &= save(app->welcomeWindow(), file("welcome-asked"));
    }
    {
        // A Wayland session with accessibility off: the input source, and what is missing.
        auto app = makeApp(LaunchScenario::welcome, true);
        ok &= save(app->welcomeWindow(), file("welcome-wayland"));
        QMenu& menu = app->tray()->menu();
        menu.popup(QPoint(0, 0));
        ok &= save(&menu, file("menu-wayland"));
        menu.hide();
    }
    // Failures were collected with &=, which does not skip the call on its right, so one failed
    // picture does not stop the others.
    return ok ? 0 : 1;
}
