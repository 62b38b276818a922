/*
 * Exercises the services that tie the app to a Linux desktop: starting at login through autostart
 * entries, naming and listing applications, exporting rules and finding the right settings
 * program. Tests that need entry files write them below a QTemporaryDir and pass those folders in.
 * DesktopAppLookup turns entry files into ids and names, DesktopAppDirectory makes lists for the
 * user from running or installed applications, and DesktopEntriesWatch has the lookup read again
 * when a folder changes. The watch test depends on Qt events being processed, so it pumps them
 * itself.
 */
#include "app/services/AppDirectory.h"
#include "app/services/LoginItem.h"
#include "app/services/MainAppLoginItem.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/linux/apps/DesktopAppLookup.h"
#include "platform/linux/session/DesktopAppDirectory.h"
#include "platform/linux/session/DesktopEntriesWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

// Creates the parent folders first, so tests can name deep paths at once. A failed ASSERT leaves
// this helper but not the calling test, which goes on without the file.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(FakeLoginItem, RemembersTheChoiceAndNeverNeedsApproval) {
    FakeLoginItem item(false, false);
    EXPECT_FALSE(item.isEnabled());
    // An empty optional means that the switch succeeded; otherwise it holds the error text.
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(item.needsApproval());
}

struct AutostartFixture : ::testing::Test {
    QTemporaryDir dir;
    // Gives the user's folder first, then the system folders, the id that names the entry file,
    // and the program to start. Neither folder exists yet, so enabling has to create the user's
    // one.
    MainAppLoginItem::Options options() const {
        return {dir.filePath("user/autostart"),
                {dir.filePath("system/autostart")},
                "org.example.Tavelle",
                "/opt/tavelle/bin/tavelle"};
    }
};

TEST_F(AutostartFixture, EnablingWritesAnEntryThatStartsTheInstalledProgram) {
    MainAppLoginItem item(options());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(item.needsApproval());
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    QFile file(dir.filePath("user/autostart/org.example.Tavelle.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    // The entry starts the program with --autostart. The line breaks on both sides make sure that
    // this is the whole line.
    EXPECT_TRUE(text.contains("\nExec=/opt/tavelle/bin/tavelle --autostart\n"));
    // The desktop's startup list shows it in the user's language.
    EXPECT_TRUE(text.contains(
        "\nComment[de]=Tippt die richtigen Anführungszeichen für die Sprache, in der Sie "
        "schreiben\n"));
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
    // With no system-wide entry to override, switching off removes the file. Doing it a second
    // time, with nothing left to remove, is not an error.
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
}

TEST_F(AutostartFixture, ASystemWideEntryIsSwitchedOffByAHiddenOne) {
    // Autostart entries are matched by file name, and the user's folder takes precedence over the
    // system's.
    writeFile(dir.filePath("system/autostart/org.example.Tavelle.desktop"),
              MainAppLoginItem::entryText("/usr/bin/tavelle", false));
    MainAppLoginItem item(options());
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
    // Removing the user's file would let the system entry take effect again, so here switching off
    // leaves a file in place, unlike in the test above. Switching on afterwards has to undo that
    // override.
    EXPECT_TRUE(QFile::exists(dir.filePath("user/autostart/org.example.Tavelle.desktop")));
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(AutostartFixture, AnEntrySwitchedOffByGnomeKeyIsNotEnabled) {
    // The entry has a type and a command and is not hidden, so the GNOME key alone decides the
    // result.
    writeFile(dir.filePath("user/autostart/org.example.Tavelle.desktop"),
              "[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(MainAppLoginItem(options()).isEnabled());
}

TEST_F(AutostartFixture, AFailureCarriesTheReason) {
    // A regular file takes the place of the parent folder, so user/autostart cannot be created,
    // not even by root.
    writeFile(dir.filePath("user"), "a file where the folder should be");
    auto error = MainAppLoginItem(options()).setEnabled(true);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("autostart"));
}

TEST(AutostartExec, QuotesWhatTheFormatReserves) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // A space calls for quotes, while a percent sign is doubled because it would otherwise begin a
    // field code. Inside quotes, $ and " need a backslash, and that backslash is itself doubled
    // because the entry's string escapes are undone first. So /opt/$x/t is written with two
    // backslashes: the first pass leaves \$, and unquoting then leaves $.
    const Case cases[] = {
        {"/usr/bin/tavelle", "/usr/bin/tavelle"},
        {"/opt/my apps/tavelle", "\"/opt/my apps/tavelle\""},
        {"/opt/100%/tavelle", "/opt/100%%/tavelle"},
        {"/opt/$x/t", "\"/opt/\\\\$x/t\""},
        {"/opt/a\"b/t", "\"/opt/a\\\\\"b/t\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainAppLoginItem::quotedExecArgument(c.path), c.exec) << c.path;
}

TEST(SampleAppDirectory, FixedApplications) {
    SampleAppDirectory directory;
    const std::vector<AppEntry> expected{{"com.example.Mail", "Sample Mail"},
                                         {"com.example.Notes", "Sample Notes"},
                                         {"com.example.Terminal", "Sample Terminal"}};
    EXPECT_EQ(directory.runningApps(), expected);
    EXPECT_EQ(directory.displayName("com.example.Notes"), "Sample Notes");
    // Ids are compared with case, so a lower-case "notes" finds nothing.
    EXPECT_EQ(directory.displayName("com.example.notes"), std::nullopt);
}

TEST(DesktopAppDirectory, ListsEachRegularApplicationOnceByName) {
    // Covers what the list leaves out: a process without an id, Tavelle itself and the second Text
    // Editor.
    const std::vector<AppInfo> running{
        {"org.gnome.TextEditor", "Text Editor"},
        {std::nullopt, "pid 12"},
        {"org.tavelle.Tavelle", "Tavelle"},
        {"app10", "App 10"},
        {"org.gnome.TextEditor", "Text Editor"},
        {"app9", "app 9"},
        {"snap_firefox", "Firefox"},
    };
    auto listed = DesktopAppDirectory::listed(running);
    // The order follows the names and not the ids, ignores case and compares digits as numbers. A
    // plain byte comparison would put "App 10" before "app 9", both for its capital and for its 1.
    const std::vector<AppEntry> expected{{"app9", "app 9"},
                                         {"app10", "App 10"},
                                         {"snap_firefox", "Firefox"},
                                         {"org.gnome.TextEditor", "Text Editor"}};
    EXPECT_EQ(listed, expected);
}

// The application directory names apps from the key tap's own index of desktop entries.
TEST(DesktopAppLookup, NamesInstalledApplications) {
    QTemporaryDir dir;
    writeFile(dir.filePath("home/applications/org.example.Editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\nExec=ed\n");
    // Same id as the entry under home; the folder listed first wins, so "Shadowed" must not
    // appear.
    writeFile(dir.filePath("system/applications/org.example.Editor.desktop"),
              "[Desktop Entry]\nType=Application\nName=Shadowed\nExec=ed\n");
    // A subfolder becomes part of the id, joined with a hyphen: kde/konsole.desktop is known as
    // kde-konsole.
    writeFile(dir.filePath("system/applications/kde/konsole.desktop"),
              "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\n");
    writeFile(dir.filePath("system/applications/gone.desktop"),
              "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    writeFile(dir.filePath("system/applications/Sample.app.desktop"),
              "[Desktop Entry]\nType=Application\nName=Sample.app\nExec=s\n");
    FakeProcessTable processes;
    // The folders are given in order of precedence, each without its "applications" part. The
    // locale de_DE.UTF-8 selects Name[de], hence "Bearbeiter" below. There is no indexEntries
    // call, so the names must be available without one.
    DesktopAppLookup index(
        processes, {"/proc",
                    {dir.filePath("home").toStdString(), dir.filePath("system").toStdString()},
                    {"de_DE.UTF-8"}});
    EXPECT_EQ(index.displayName("org.example.Editor"), "Bearbeiter");
    EXPECT_EQ(index.displayName("kde-konsole"), "Konsole");
    EXPECT_EQ(index.displayName("gone"), std::nullopt);
    EXPECT_EQ(index.displayName("missing"), std::nullopt);
    EXPECT_EQ(index.displayName("../applications/gone"), std::nullopt);
    EXPECT_EQ(index.displayName("Sample.app"), "Sample.app"); // a dotted id keeps its whole name
}

// "Add App…" offers what the desktop's menu offers, also when nothing else runs.
TEST(DesktopAppDirectory, InstalledAppsAreTheMenusVisibleApplications) {
    QTemporaryDir dir;
    const QString apps = dir.filePath("share/applications/");
    writeFile(apps + "org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=ed\n");
    writeFile(apps + "kde/konsole.desktop",
              "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\n");
    // From here on each entry must be left out for a reason of its own: NoDisplay, Hidden, a type
    // other than Application, text that is no entry, and Tavelle's own id.
    writeFile(apps + "helper.desktop",
              "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=h\n");
    writeFile(apps + "gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    writeFile(apps + "site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=x\n");
    writeFile(apps + "broken.desktop", "not an entry at all");
    writeFile(apps + "org.tavelle.Tavelle.desktop",
              "[Desktop Entry]\nType=Application\nName=Tavelle\nExec=tavelle\n");
    FakeProcessTable processes;
    DesktopAppLookup lookup(processes);
    // The folder to search goes to the directory itself and not to the lookup, again without its
    // "applications" part.
    DesktopAppDirectory directory(lookup, {}, nullptr, {dir.filePath("share").toStdString()});
    const std::vector<AppEntry> expected{{"org.example.Editor", "Editor"},
                                         {"kde-konsole", "Konsole"}};
    EXPECT_EQ(directory.installedApps(), expected);
    // The process table was given no processes, so the installed applications above cannot come
    // from running ones.
    EXPECT_TRUE(directory.runningApps().empty());
}

// An application installed while Tavelle runs is known without a clock: its folder's change
// makes a reading, also in a folder that did not exist before.
TEST(DesktopEntriesWatch, AnInstalledApplicationIsReadWhenItsFolderChanges) {
    QTemporaryDir dir;
    const QString data = dir.filePath("share");
    writeFile(data + "/applications/org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=ed\n");
    const QString home = dir.filePath("home");
    // Creates home but no applications folder in it, so the watch starts with one of its folders
    // incomplete.
    QDir().mkpath(home);
    FakeProcessTable processes;
    DesktopAppLookup lookup(processes, {"/proc", {home.toStdString(), data.toStdString()}, {"C"}});
    // Reads the entries before the change, so that Editor is known and a later Mail can only come
    // from a new reading.
    lookup.indexEntries();
    DesktopEntriesWatch watch(lookup, {home.toStdString(), data.toStdString()});
    // Folder changes are delivered through the event loop, so a plain sleep would never see them.
    // This handles events in short passes until the condition holds or five seconds have gone by,
    // and checks once more at the end so that a change in the last pass still counts.
    auto until = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    EXPECT_EQ(lookup.displayName("org.example.Editor"), "Editor");

    writeFile(data + "/applications/org.example.Mail.desktop",
              "[Desktop Entry]\nType=Application\nName=Mail\nExec=mail\n");
    EXPECT_TRUE(until([&] { return lookup.displayName("org.example.Mail").has_value(); }));
    // Creates applications, kde and the entry in quick succession. By the time the first change is
    // noticed the rest may already be there, so the new reading has to look into subfolders too.
    writeFile(home + "/applications/kde/konsole.desktop",
              "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\n");
    EXPECT_TRUE(until([&] { return lookup.displayName("kde-konsole").has_value(); }));
    // The new subfolder must be watched as well, or later changes inside it would go unnoticed.
    EXPECT_TRUE(watch.watchedFolders().contains(home + "/applications/kde"));
    QFile::remove(data + "/applications/org.example.Editor.desktop");
    // A removed entry has to lose its name too; a reading that only added names would fail here.
    EXPECT_TRUE(until([&] { return !lookup.displayName("org.example.Editor").has_value(); }));
}

} // namespace
} // namespace tavelle

#include "app/services/SystemSettings.h"
#include "app/state/RulesDocument.h"
#include "app/state/RulesFile.h"
#include "tests/app/InMemoryDefaults.h"

namespace tavelle {
namespace {

TEST(RulesDocument, WritesExactlyTheExportAndReadsBack) {
    QTemporaryDir dir;
    AppRulesStore store(std::make_shared<testing::InMemoryDefaults>());
    store.setRule({QuoteMode::off, std::nullopt, false}, "org.example.Term");
    // The document holds the exported bytes in `data`; the file is compared with these and the
    // decoded rules with the store.
    const auto document = RulesDocument::exportOf(store);
    const QString path = dir.filePath(RulesDocument::defaultFileName);
    EXPECT_EQ(document.write(path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), document.data);
    auto read = RulesFile::read(path);
    ASSERT_TRUE(read.hasRules());
    EXPECT_EQ(read.rules(), store.rules());
    // Writing does not create missing folders; it returns an error text instead.
    EXPECT_TRUE(document.write(dir.filePath("missing/folder/x.json")).has_value());
}

TEST(SystemSettings, TheDesktopsOwnPageFirst) {
    using Page = SystemSettings::Page;
    using Command = SystemSettings::Command;
    // Stands in for the search for programs: a full path for a listed name, an empty string for
    // others. The inner lambda copies the list because it outlives the call that makes it.
    const auto installed = [](QStringList programs) {
        return [programs](const QString& name) {
            return programs.contains(name) ? "/usr/bin/" + name : QString();
        };
    };
    const QStringList both{"gnome-control-center", "systemsettings"};
    // The desktop name can be a list separated by colons, and GNOME counts here although it comes
    // second. Both programs are installed in this case and the next, so the desktop name makes the
    // difference.
    EXPECT_EQ(SystemSettings::commandFor(Page::accessibility, "ubuntu:GNOME", installed(both)),
              (Command{"/usr/bin/gnome-control-center", {"universal-access"}}));
    EXPECT_EQ(SystemSettings::commandFor(Page::keyboard, "KDE", installed(both)),
              (Command{"/usr/bin/systemsettings", {"kcm_keyboard"}}));
    EXPECT_EQ(
        SystemSettings::commandFor(Page::keyboard, "XFCE", installed({"xfce4-keyboard-settings"})),
        (Command{"/usr/bin/xfce4-keyboard-settings", {}}));
    // i3 matches none of the desktops above, so an installed settings program is taken instead.
    // With none installed the result is nullopt.
    EXPECT_EQ(SystemSettings::commandFor(Page::keyboard, "i3", installed({"systemsettings"})),
              (Command{"/usr/bin/systemsettings", {"kcm_keyboard"}}));
    EXPECT_EQ(SystemSettings::commandFor(Page::accessibility, "i3", installed({})), std::nullopt);
}

} // namespace
} // namespace tavelle
