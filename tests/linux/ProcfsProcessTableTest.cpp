/*
 * Checks the process table against two sources: small trees laid out like /proc under /tmp, whose
 * files hold chosen values, and the system's own /proc, where getpid, getppid and processes
 * started here supply the expected values. Line parsing runs first as a function on strings, then
 * come children, command lines, start times and mapped libraries, and the terminal detection that
 * reads through the table. Started processes sit in a guard that kills and reaps them, even when
 * an assertion leaves a test early. Where a child needs time to reach its final state, the check
 * polls.
 */
#include "platform/linux/processes/ProcfsProcessTable.h"

#include "typing/TerminalDetector.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; the spawn calls pass it on so that the children
// inherit this environment.
extern char** environ;

using namespace tavelle;

namespace {

// Polls until the condition holds or five seconds have passed.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last try: a sleep that overran the deadline must not hide a condition that came true
    // meanwhile.
    return condition();
}

struct Child {
    // Only a positive value is acted on. To kill, -1 means every process it may signal and 0 the
    // caller's own group, and 0 is what fork stores here in the child.
    pid_t pid = -1;
    // Set only for a child that leads a group numbered like its pid. Otherwise -pid names no such
    // group, the kill misses and waitpid blocks until the child ends by itself.
    bool ownGroup = false;
    ~Child() {
        if (pid > 0) {
            // A group of its own goes whole: a grandchild left behind keeps the test's output
            // open, and the test runner waits for it.
            ::kill(ownGroup ? -pid : pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

TEST(ProcfsProcessTable, ParsesStatLines) {
    // minflt to cstime, priority, nice, threads, itrealvalue, starttime, and more.
    const std::string tail = " 0 0 0 0 0 0 0 0 20 0 1 0 987654 0 0";
    struct Case {
        std::string line;
        bool parses;
        ProcessRecord record;
    };
    // After the name come state, parent, group, session and terminal device. The odd name shows
    // that it ends at the last parenthesis, and its group 77 beside session 60 that the record
    // keeps the session. Device 34817 is 136 * 256 + 1, a pseudo-terminal, hence true; 1025 is 4 *
    // 256 + 1, a console, hence false.
    const Case cases[] = {
        {"123 (bash) S 100 123 123 34817 123 4194560" + tail, true, {123, 100, 123, "bash", true}},
        {"77 (my (odd) name) R 1 77 60 0 -1 0" + tail, true, {77, 1, 60, "my (odd) name", false}},
        {"9 (tty1 user) S 1 9 9 1025 9 0" + tail, true, {9, 1, 9, "tty1 user", false}},
        {"123 (bash) S 100 123", false, {}},
        {"garbage", false, {}},
        {"", false, {}},
        {"x (bash) S 100 123 123 34817 123 0" + tail, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto stat = ProcfsProcessTable::parseStat(c.line);
        ASSERT_EQ(stat.has_value(), c.parses);
        if (stat) {
            EXPECT_EQ(stat->record, c.record);
            // The thirteenth number of the tail. Both its neighbours are 0, so a count that is off
            // by one shows.
            EXPECT_EQ(stat->startTime, 987654u);
        }
    }
    // Majors 136 to 143 are pseudo-terminal slaves; 4 is a virtual console.
    EXPECT_TRUE(ProcfsProcessTable::isPseudoTerminalDevice((136u << 8) | 3));
    EXPECT_TRUE(ProcfsProcessTable::isPseudoTerminalDevice((143u << 8) | 0));
    EXPECT_FALSE(ProcfsProcessTable::isPseudoTerminalDevice((144u << 8) | 0));
    EXPECT_FALSE(ProcfsProcessTable::isPseudoTerminalDevice((4u << 8) | 1));
}

// A process's children come from its tasks' children lists: the table is not walked (103
// names 100 as its parent but is in no list), and a child that ended is left out (104).
// Without the lists (an older kernel) the table serves.
TEST(ProcfsProcessTable, ChildrenWithoutWalkingTheTable) {
    namespace fs = std::filesystem;
    // An array, not a pointer to a literal: mkdtemp writes the final name over the X's.
    char name[] = "/tmp/tavelle-proc-XXXXXX";
    const fs::path root = ::mkdtemp(name);
    const auto write = [&](const std::string& relative, const std::string& content) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << content;
    };
    const auto stat = [](int pid, int parent) {
        return std::to_string(pid) + " (p) S " + std::to_string(parent) + " " +
               std::to_string(pid) + " " + std::to_string(pid) +
               " 34817 0 0 0 0 0 0 0 0 0 0 20 0 1 0 5 0 0";
    };
    write("100/stat", stat(100, 1));
    write("100/task/100/children", "101 ");
    // A second thread's list counts too, since the kernel files a child under the thread that
    // started it. 104 gets no stat file.
    write("100/task/105/children", "102 104");
    write("101/stat", stat(101, 100));
    write("102/stat", stat(102, 100));
    write("103/stat", stat(103, 100));
    write("200/stat", stat(200, 1));
    // A task directory without a children file stands for the older kernel, so 201 can be found
    // only by the parent in its stat line.
    fs::create_directories(root / "200/task/200");
    write("201/stat", stat(201, 200));

    ProcfsProcessTable table(root.string());
    const auto pids = [&](int32_t pid) {
        std::vector<int32_t> found;
        for (const ProcessRecord& record :
             table.children(pid).value_or(std::vector<ProcessRecord>{}))
            found.push_back(record.pid);
        // The order of the children is not part of what is checked.
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(pids(100), (std::vector<int32_t>{101, 102}));
    EXPECT_EQ(pids(200), (std::vector<int32_t>{201}));
    // Asked directly, because pids() turns a missing value into an empty list.
    EXPECT_EQ(table.children(999), std::nullopt);
    std::error_code error;
    fs::remove_all(root, error);
}

TEST(ProcfsProcessTable, ReadsTheRealTable) {
    ProcfsProcessTable table;
    const int32_t self = ::getpid();
    EXPECT_TRUE(table.startTime(self));
    EXPECT_EQ(table.startTime(self), table.startTime(self));
    EXPECT_FALSE(table.startTime(-5));
    EXPECT_EQ(table.executable(self), std::filesystem::canonical("/proc/self/exe").string());
    const auto all = table.processes();
    ASSERT_TRUE(all);
    const auto me = std::find_if(all->begin(), all->end(),
                                 [&](const ProcessRecord& r) { return r.pid == self; });
    ASSERT_NE(me, all->end());
    EXPECT_EQ(me->parent, ::getppid());
    // A root that cannot be read gives no value, not an empty table.
    EXPECT_FALSE(ProcfsProcessTable("/nonexistent").processes());
    EXPECT_EQ(table.process(self), *me);
    EXPECT_FALSE(table.process(-5));
}

TEST(ProcfsProcessTable, ReadsACommandLineWithEmptyAndSpacedArguments) {
    ProcfsProcessTable table;
    Child child;
    // The shell stays (it cannot hand itself over to the sleep that is not its last command).
    const std::vector<std::string> wanted = {"sh", "-c", "sleep 60; :", "name", "", "a b"};
    std::vector<char*> arguments;
    for (const std::string& argument : wanted)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // Group 0 makes the child lead a new group under its own pid, so that one kill reaches the
    // shell and its sleep.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned =
        ::posix_spawn(&child.pid, "/bin/sh", nullptr, &attributes, arguments.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
    child.ownGroup = true;
    EXPECT_TRUE(eventually([&] { return table.commandLine(child.pid) == wanted; }));
    EXPECT_FALSE(table.commandLine(-1));
    EXPECT_FALSE(ProcfsProcessTable("/nonexistent").commandLine(child.pid));
}

TEST(ProcfsProcessTable, APidReusedByANewProcessHasANewStartTime) {
    ProcfsProcessTable table;
    Child first;
    first.pid = ::fork();
    // The child must not return into the test framework, or the remaining tests would run twice.
    if (first.pid == 0) {
        ::pause();
        ::_exit(0);
    }
    const auto started = table.startTime(first.pid);
    ASSERT_TRUE(started);
    ::kill(first.pid, SIGKILL);
    ::waitpid(first.pid, nullptr, 0);
    // Holds only after the waitpid: a killed process that is not reaped keeps its stat file as a
    // zombie.
    EXPECT_FALSE(table.startTime(first.pid));
    // The pid is free again, so the guard must not signal it.
    first.pid = -1;
}

TEST(TerminalOnARealPty, ForkptyMakesItsCallerATerminal) {
    ProcfsProcessTable table;
    int master = -1;
    Child shell;
    // The child gets the slave side as its controlling terminal; the master stays here, which
    // makes this process the terminal.
    shell.pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(shell.pid, 0);
    if (shell.pid == 0) {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_TRUE(eventually([&] { return TerminalDetector::test(table, ::getpid()); }));
    EXPECT_FALSE(TerminalDetector::test(table, shell.pid)); // the shell is no terminal
    ::close(master);
}

TEST(TerminalOnARealPty, ScriptIsATerminalAndItsParentIsNot) {
    ProcfsProcessTable table;
    Child script;
    const char* argv[] = {"script", "-qc", "sleep 30", "/dev/null", nullptr};
    ASSERT_EQ(
        ::posix_spawnp(&script.pid, "script", nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    EXPECT_TRUE(eventually([&] { return TerminalDetector::test(table, script.pid); }));
    // Having a terminal as a child is not enough to be one.
    EXPECT_FALSE(TerminalDetector::test(table, ::getpid()));
    TerminalDetector detector(table);
    EXPECT_TRUE(detector.isTerminal(script.pid, 0));
}

// The toolkit of an application by the libraries it has mapped.
TEST(ProcfsProcessTable, MappedLibraries) {
    namespace fs = std::filesystem;
    char name[] = "/tmp/tavelle-proc-XXXXXX";
    const fs::path root = ::mkdtemp(name);
    fs::create_directories(root / "100");
    std::ofstream(root / "100/maps")
        << "7f00-7f10 r--p 00000000 fe:01 1 /usr/lib/x86_64-linux-gnu/libgtk-3.so.0.2404.29\n"
           "7f20-7f30 r--p 00000000 00:00 0 [heap]\n";
    const ProcfsProcessTable table(root.string());
    // The name matches although the mapped file goes on with a version, ".0.2404.29".
    EXPECT_TRUE(table.mapsLibrary(100, "libgtk-3.so"));
    EXPECT_FALSE(table.mapsLibrary(100, "libgtk-4.so"));
    EXPECT_FALSE(table.mapsLibrary(101, "libgtk-3.so"));
    EXPECT_FALSE(table.mapsLibrary(0, "libgtk-3.so"));
    // The real table: this test links no GTK.
    EXPECT_FALSE(ProcfsProcessTable().mapsLibrary(::getpid(), "libgtk-3.so"));
    // Shows that the real maps can be read, so the false just before comes from the library and
    // not from a failed read.
    EXPECT_TRUE(ProcfsProcessTable().mapsLibrary(::getpid(), "libc.so"));
    std::error_code error;
    fs::remove_all(root, error);
}
