/*
 * Checks how a process id becomes a desktop entry id and a name to display. The parsers for
 * entries, Exec lines, unit names, Flatpak info and wrapper suffixes are tested on literal
 * strings. The lookup tests write entries into temporary data directories, put cgroup and Flatpak
 * files under a proc directory and describe processes in a FakeProcessTable. A lookup answers from
 * an index of the entries, so files written later count only after indexEntries, or after
 * refreshEntries and finishRefresh. A process that matches nothing is expected without an id and
 * with the name "pid N".
 */
#include "platform/linux/DesktopAppLookup.h"

#include "platform/fake/FakeProcessTable.h"
#include "platform/linux/AppLaunchUnit.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/ExecutableMatch.h"
#include "platform/linux/FlatpakInfo.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tavelle;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    TempDir() {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char name[] = "/tmp/tavelle-apps-XXXXXX";
        path = ::mkdtemp(name);
    }
    // With the error_code overload a directory that can't be removed does not throw out of the
    // destructor.
    ~TempDir() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    // Writing the same path again replaces the content, which the Flatpak test relies on. The
    // stream is a temporary, closed at the end of its statement, so the file is complete before a
    // lookup reads it.
    void write(const std::string& relative, const std::string& content) const {
        const fs::path file = path / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }
    fs::path path;
};

// A data dir with a few applications and a fake /proc for one process.
struct Desktop {
    // Also the directory name under the fake proc, and the number in the fallback name "pid 321".
    static constexpr int32_t pid = 321;

    Desktop() {
        data.write("applications/org.example.Editor.desktop",
                   "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
                   "Name[de_CH]=Editor CH\nExec=/opt/example/bin/editor %F\n");
        // Lies in a subdirectory, whose name becomes part of the id:
        // kde/org.example.Viewer.desktop is known as kde-org.example.Viewer.
        data.write(
            "applications/kde/org.example.Viewer.desktop",
            "[Desktop Entry]\nType=Application\nName=Viewer\nTryExec=viewer\nExec=viewer %U\n");
        data.write("applications/firefox-esr.desktop",
                   "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=env MOZ=1 "
                   "\"/usr/lib/firefox esr/firefox\" %u\n");
        // Starts the same program as the Editor entry, so the executable alone does not decide
        // between the two; NoDisplay has to.
        data.write("applications/helper.desktop",
                   "[Desktop "
                   "Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=/opt/example/bin/"
                   "editor --helper\n");
        // The length is given because the content begins with a NUL and would otherwise be an
        // empty string. Such a file must not keep the other entries from being indexed.
        data.write("applications/broken.desktop", std::string("\0\xff[Desktop", 10));
        processes.add({pid, 1, pid, "editor", false}, 1, "/opt/example/bin/editor");
    }
    // Builds a new lookup on each call, which finds the entries without a call to indexEntries.
    // Changes to the files or the process table between two calls are therefore seen by the second
    // one.
    DesktopAppLookup lookup(std::vector<std::string> locales = {"de_DE.UTF-8"}) {
        return DesktopAppLookup(processes,
                                {proc.path.string(), {data.path.string()}, std::move(locales)});
    }

    TempDir data, proc;
    FakeProcessTable processes;
};

} // namespace

TEST(DesktopEntry, ParsesTheMainGroup) {
    // Only the [Desktop Entry] group counts: the Name before it and the Exec=bar after it are
    // ignored. Of two Name keys the first wins. Blanks around key and value are dropped, while the
    // escape \s keeps a blank inside the value.
    const auto entry = DesktopEntry::parse(
        "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\nType=Application\n Name = Spaced\\sName "
        "\n"
        "Name=Second\nName[fr]=Nom\nExec=foo\nNoDisplay=true\n[Desktop Action New]\nExec=bar\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Spaced Name");
    EXPECT_EQ(entry->exec, "foo");
    EXPECT_TRUE(entry->noDisplay);
    // There is no Name[fr_FR], so the territory and encoding are dropped and Name[fr] matches.
    EXPECT_EQ(entry->localizedName({"fr_FR.UTF-8"}), "Nom");
    // "C" names no language and the entry has no German name, so the plain Name is left.
    EXPECT_EQ(entry->localizedName({"C", "de_DE"}), "Spaced Name");

    EXPECT_FALSE(DesktopEntry::parse("Name=No group\n"));
    EXPECT_FALSE(DesktopEntry::parse(std::string(DesktopEntry::sizeLimit + 1, 'x')));
    // Malformed lines are skipped without losing the entry. Each invalid byte becomes its own
    // U+FFFD, so two bad bytes give two replacement characters.
    const auto hostile = DesktopEntry::parse("[Desktop Entry]\nName=\xff\xfe bad\nName[=x\n=\n[\n");
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->name, "\xEF\xBF\xBD\xEF\xBF\xBD bad");
}

TEST(DesktopEntry, FindsTheProgramOfAnExecLine) {
    // env and the assignments after it are stepped over: "env GDK_BACKEND=x11 LANG=C app -x" gives
    // app. If nothing follows env, a field code stands where the program belongs, or a quote is
    // left open, there is no program at all. Inside quotes a backslash escapes the next quote.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"gedit %U", "gedit"},
        {"/usr/bin/foo --bar", "/usr/bin/foo"},
        {"\"/opt/My App/run\" %f", "/opt/My App/run"},
        {"\"/opt/quo\\\"te/run\"", "/opt/quo\"te/run"},
        {"env GDK_BACKEND=x11 LANG=C app -x", "app"},
        {"env", std::nullopt},
        {"", std::nullopt},
        {"%U", std::nullopt},
        {"\"unterminated", std::nullopt},
    };
    for (const auto& [exec, program] : cases)
        EXPECT_EQ(DesktopEntry::program(exec), program) << exec;
}

TEST(AppLaunchUnit, UnitNamesOfTheAppLaunchConvention) {
    // The prefix app- and the trailing number go first, so app-gnome-org.example.Editor-1234.scope
    // leaves gnome-org.example.Editor. Its first word may be the launcher or part of the id, so
    // both readings are offered, the one without it first. Escapes are undone after splitting:
    // \x2d gives the dash of firefox-esr without being a separator, and \x2f gives a slash, which
    // rules the id out.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"app-gnome-org.example.Editor-1234.scope",
         {"org.example.Editor", "gnome-org.example.Editor"}},
        {"app-org.example.Editor-1234.scope", {"org.example.Editor"}},
        {"app-gnome-firefox\\x2desr-99.scope", {"firefox-esr", "gnome-firefox-esr"}},
        {"app-flatpak-org.example.Editor@77.service",
         {"org.example.Editor", "flatpak-org.example.Editor"}},
        {"app-gnome-..\\x2f..\\x2fetc-1.scope", {}},
        {"session-2.scope", {}},
        {"app.slice", {}},
    };
    for (const auto& [unit, ids] : cases)
        EXPECT_EQ(AppLaunchUnit::idCandidates(unit), ids) << unit;
}

TEST(DesktopEntry, SafeIds) {
    // The NUL case needs its explicit length of 6, or the string would end at "nul" and pass. The
    // last two rows fix the limit: 255 characters are accepted, 256 are not.
    const std::pair<std::string, bool> cases[] = {
        {"org.example.Editor", true},
        {"kde-konsole", true},
        {"gtk+-demo_2", true},
        {"", false},
        {".hidden", false},
        {"-option", false},
        {"../etc/passwd", false},
        {"a/b", false},
        {"with space", false},
        {std::string("nul\0id", 6), false},
        {"caf\xc3\xa9", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
    };
    for (const auto& [id, safe] : cases)
        EXPECT_EQ(DesktopEntry::isSafeId(id), safe) << id;
}

TEST(FlatpakInfo, TheApplicationName) {
    // A name counts only within [Application]. The group ends at the next header, so the name
    // under a following [Instance] is not taken, and one in an earlier [Instance] does not hide
    // the right one. Names that are no valid id give nothing, as if the key were absent.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"[Application]\nname=org.example.Editor\nruntime=x\n", "org.example.Editor"},
        {"[Application]\r\nname=org.example.Editor\r\n", "org.example.Editor"},
        {"[Instance]\nname=wrong\n[Application]\nname=org.example.Right\n", "org.example.Right"},
        {"[Application]\n[Instance]\nname=org.example.Instance\n", std::nullopt},
        {"name=org.example.NoGroup\n", std::nullopt},
        {"[Application]\nname=../../etc/passwd\n", std::nullopt},
        {"[Application]\nname=\n", std::nullopt},
        {"[Application]\nname=\xff\xfe\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [info, id] : cases)
        EXPECT_EQ(FlatpakInfo::appId(info), id) << info;
}

TEST(ExecutableMatch, WrapperSuffixes) {
    // The suffix counts only with its separator: app-bin becomes app, but cabin and bin stay as
    // they are. A name that is all suffix, like .bin, gives nothing, since no program name would
    // be left. The leading dot of .tool-wrapped is kept.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/opt/office/program/soffice.bin", "/opt/office/program/soffice"},
        {"/usr/lib/app/app-bin", "/usr/lib/app/app"},
        {"/usr/bin/tool.real", "/usr/bin/tool"},
        {"/nix/store/x/bin/.tool-wrapped", "/nix/store/x/bin/.tool"},
        {"/usr/bin/.bin", std::nullopt},
        {"/usr/bin/soffice", std::nullopt},
        {"/usr/bin/bin", std::nullopt},
        {"/usr/bin/cabin", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [executable, plain] : cases)
        EXPECT_EQ(ExecutableMatch::unwrapped(executable), plain) << executable;
}

TEST(DesktopAppLookup, FindsTheEntryOfTheExecutable) {
    Desktop desktop;
    auto lookup = desktop.lookup();
    // The visible entry wins over the NoDisplay helper with the same program.
    EXPECT_EQ(lookup.appFor(Desktop::pid), (AppInfo{"org.example.Editor", "Bearbeiter"}));
    // The exact Name[de_CH] goes before the more general Name[de]; without any locale the plain
    // Name is used.
    EXPECT_EQ(desktop.lookup({"de_CH.UTF-8"}).appFor(Desktop::pid).name, "Editor CH");
    EXPECT_EQ(desktop.lookup({}).appFor(Desktop::pid).name, "Editor");

    // No entry starts this program, so neither an id nor a name can be found.
    desktop.processes.executables[Desktop::pid] = "/opt/other/tool";
    auto other = desktop.lookup();
    EXPECT_EQ(other.appFor(Desktop::pid), (AppInfo{std::nullopt, "pid 321"}));
    // An application installed later is found once the entries are read again.
    desktop.data.write("applications/org.example.Tool.desktop",
                       "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/other/tool\n");
    other.indexEntries();
    EXPECT_EQ(other.appFor(Desktop::pid), (AppInfo{"org.example.Tool", "Tool"}));
}

// A key press waits for the lookup: however old the index, a lookup never reads the entries
// again; the main loop's refresh does, on a thread of its own.
TEST(DesktopAppLookup, LookupsNeverReadTheEntriesAgain) {
    Desktop desktop;
    desktop.processes.executables[Desktop::pid] = "/opt/other/tool";
    // A maximum age of zero makes the index outdated as soon as it is built. A lookup that read
    // the entries again by age would find the new Tool entry here and fail the test.
    DesktopAppLookup lookup(desktop.processes, {desktop.proc.path.string(),
                                                {desktop.data.path.string()},
                                                {},
                                                std::chrono::steady_clock::duration::zero()});
    lookup.indexEntries();
    desktop.data.write("applications/org.example.Tool.desktop",
                       "[Desktop Entry]\nType=Application\nName=Tool\nExec=/opt/other/tool\n");
    EXPECT_EQ(lookup.appFor(Desktop::pid), (AppInfo{std::nullopt, "pid 321"}));
    EXPECT_EQ(lookup.displayName("org.example.Tool"), std::nullopt);

    lookup.refreshEntries();
    // The refresh runs on another thread, so its result can be relied on only after this call.
    lookup.finishRefresh();
    EXPECT_EQ(lookup.appFor(Desktop::pid), (AppInfo{"org.example.Tool", "Tool"}));
    EXPECT_EQ(lookup.displayName("org.example.Tool"), "Tool");
}

// Each step adds a stronger hint and leaves the weaker ones in place. The executable points to the
// Editor entry throughout, the scope in the cgroup file overrules it, and the Flatpak file
// overrules both.
TEST(DesktopAppLookup, PrefersTheFlatpakIdAndThenTheLaunchScope) {
    Desktop desktop;
    const std::string base = std::to_string(Desktop::pid) + "/";
    // The unit offers org.example.Viewer first, which no entry has, and then
    // kde-org.example.Viewer, which one has. The 5678 in the unit name is not this process's id
    // and does not matter.
    desktop.proc.write(base + "cgroup",
                       "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                       "app-kde-org.example.Viewer-5678.scope\n");
    EXPECT_EQ(desktop.lookup().appFor(Desktop::pid), (AppInfo{"kde-org.example.Viewer", "Viewer"}));

    desktop.proc.write(base + "cgroup",
                       "0::/user.slice/app.slice/app-gnome-firefox\\x2desr-12.scope\n");
    EXPECT_EQ(desktop.lookup().appFor(Desktop::pid), (AppInfo{"firefox-esr", "Firefox ESR"}));

    desktop.proc.write(base + "root/.flatpak-info",
                       "[Application]\nname=org.example.Editor\nruntime=x\n");
    EXPECT_EQ(desktop.lookup().appFor(Desktop::pid).desktopID, "org.example.Editor");
    // A Flatpak without an exported entry is named by its id.
    desktop.proc.write(base + "root/.flatpak-info", "[Application]\nname=org.example.Unknown\n");
    EXPECT_EQ(desktop.lookup().appFor(Desktop::pid),
              (AppInfo{"org.example.Unknown", "org.example.Unknown"}));
    // An id that could name another path is ignored.
    desktop.proc.write(base + "root/.flatpak-info", "[Application]\nname=../../etc/passwd\n");
    // The cgroup file still names firefox-esr, so with the Flatpak id refused the lookup goes on
    // to the next hint instead of giving up.
    EXPECT_EQ(desktop.lookup().appFor(Desktop::pid).desktopID, "firefox-esr");
}

TEST(DesktopAppLookup, ARealProcessFoundThroughPath) {
    TempDir data;
    // The Exec line has a bare program name, which must be found through PATH and then compare
    // equal to /bin/sleep, even where PATH leads to /usr/bin/sleep.
    data.write("applications/org.example.Sleeper.desktop",
               "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=sleep %U\n");
    FakeProcessTable fake;
    fake.executables[77] = "/bin/sleep"; // through a symbolic link on merged-/usr systems
    DesktopAppLookup lookup(fake, {"/proc", {data.path.string()}, {}});
    EXPECT_EQ(lookup.appFor(77), (AppInfo{"org.example.Sleeper", "Sleeper"}));
}

TEST(DesktopEntry, ExecArgumentsWithoutFieldCodes) {
    // The program, env with its assignments, and field codes such as %U are left out. %% is no
    // field code and stays as written, not shortened to one percent sign. An open quote voids the
    // whole list, even the words before it.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"libreoffice --writer %U", {"--writer"}},
        {"env A=1 xfce4-terminal --preferences", {"--preferences"}},
        {"\"/opt/My App/run\" \"two words\" %f %%", {"two words", "%%"}},
        {"gedit", {}},
        {"run \"unterminated", {}},
    };
    for (const auto& [exec, arguments] : cases)
        EXPECT_EQ(DesktopEntry::arguments(exec), arguments) << exec;
    const auto entry =
        DesktopEntry::parse("[Desktop Entry]\nCategories=GTK;Settings;X-XFCE-SettingsDialog\n");
    ASSERT_TRUE(entry);
    // The semicolon that ends the list adds no empty category.
    EXPECT_EQ(entry->categories,
              (std::vector<std::string>{"GTK", "Settings", "X-XFCE-SettingsDialog"}));
}

namespace {

// Programs as distributions install them: a program with its settings entry, an office suite
// behind a link to its start script whose processes run soffice.bin, a browser behind a
// wrapper script with helper processes, an interpreter's entry for one script.
struct Programs {
    Programs() {
        root.write("lib/office/program/soffice", "#!/bin/sh\n");
        root.write("lib/office/program/soffice.bin", "");
        root.write("lib/office/program/oosplash", "");
        fs::create_directories(root.path / "bin");
        // The entries start bin/office while the process runs soffice.bin. Following the link and
        // taking off .bin bring both to lib/office/program/soffice.
        fs::create_symlink(root.path / "lib/office/program/soffice", root.path / "bin/office");
        // The path named in the script is not the one under root that the processes run, so
        // comparing the two as they stand would not match.
        root.write("bin/browser", "#!/bin/sh\nexec /lib/browser/browser \"$@\"\n");
        root.write("lib/browser/browser", "");
        const std::string bin = (root.path / "bin").string();
        auto entry = [&](const std::string& id, const std::string& body) {
            data.write("applications/" + id + ".desktop",
                       "[Desktop Entry]\nType=Application\n" + body);
        };
        // Sorts before "terminal", so taking the first entry for the program would give a plain
        // terminal the name of its settings.
        entry("a-terminal-settings", "Name=Terminal Preferences\nCategories=Settings;\n"
                                     "Exec=/opt/term/bin/terminal --preferences\n");
        entry("terminal", "Name=Terminal\nExec=/opt/term/bin/terminal\n");
        entry("office-calc", "Name=Office Calc\nExec=" + bin + "/office --calc %U\n");
        entry("office-startcenter", "Name=Office\nExec=" + bin + "/office %U\n");
        entry("office-writer", "Name=Office Writer\nExec=" + bin + "/office --writer %U\n");
        entry("browser", "Name=Browser\nExec=" + bin + "/browser %U\n");
        // The program here is the interpreter, shared by every Python script; only the script's
        // path tells this application from another.
        entry("script", "Name=Script\nExec=/usr/bin/python3 /opt/script/main.py\n");
    }
    std::string path(const std::string& relative) const { return (root.path / relative).string(); }

    TempDir root, data, proc;
};

} // namespace

TEST(DesktopAppLookup, WrappersHelpersAndTheMainEntryOfAProgram) {
    Programs programs;
    struct Process {
        int32_t pid, parent;
        std::string executable;
        std::vector<std::string> commandLine; // empty: unreadable
    };
    // The browser's processes form a chain, 32 under 31 under 30, and two of them have no entry
    // for their own program: 31 lies in the browser's directory, 33 is a system tool that the
    // browser started. Process 20 is in the table only as the parent of 21.
    const Process table[] = {
        {10, 1, "/opt/term/bin/terminal", {"terminal"}},
        {11, 1, "/opt/term/bin/terminal", {"terminal", "--preferences"}},
        {12, 1, "/opt/term/bin/terminal", {}},
        {20, 1, programs.path("lib/office/program/oosplash"), {"oosplash", "--writer"}},
        {21, 20, programs.path("lib/office/program/soffice.bin"), {"soffice.bin", "--writer"}},
        {22, 1, programs.path("lib/office/program/soffice.bin"), {"soffice.bin"}},
        {30, 1, programs.path("lib/browser/browser"), {"browser", "--no-sandbox"}},
        {31, 30, programs.path("lib/browser/crash_handler"), {"crash_handler"}},
        {32, 31, programs.path("lib/browser/browser"), {"browser", "--type=renderer"}},
        {33, 30, "/usr/bin/xdg-open", {"xdg-open", "https://example.org"}},
        {40, 1, "/usr/bin/python3", {"python3", "/opt/script/main.py"}},
        {41, 1, "/usr/bin/python3", {"python3", "/opt/other.py"}},
    };
    FakeProcessTable processes;
    for (const Process& p : table) {
        processes.add({p.pid, p.parent, p.pid, "x", false}, 1, p.executable);
        if (!p.commandLine.empty())
            processes.commandLines[p.pid] = p.commandLine;
    }
    DesktopAppLookup lookup(processes,
                            {programs.proc.path.string(), {programs.data.path.string()}, {}});
    // The command line chooses between entries of one program: --preferences gives the settings,
    // --writer gives Office Writer. With no arguments, or none readable, the entry whose Exec has
    // none wins, so 22 is Office although office-calc sorts first. Helper 31 takes the browser's
    // name through its parent, but 33 does not, since a child's program may be foreign to the
    // application. For python3 the script must match too, so 41 finds nothing.
    const std::pair<int32_t, AppInfo> cases[] = {
        {10, {"terminal", "Terminal"}},
        {11, {"a-terminal-settings", "Terminal Preferences"}},
        {12, {"terminal", "Terminal"}},
        {21, {"office-writer", "Office Writer"}},
        {22, {"office-startcenter", "Office"}},
        {30, {"browser", "Browser"}},
        {31, {"browser", "Browser"}},
        {32, {"browser", "Browser"}},
        {33, {std::nullopt, "pid 33"}},
        {40, {"script", "Script"}},
        {41, {std::nullopt, "pid 41"}},
    };
    for (const auto& [pid, app] : cases)
        EXPECT_EQ(lookup.appFor(pid), app) << "pid " << pid;
}
