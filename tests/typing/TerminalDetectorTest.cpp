/*
 * Checks when a process counts as a terminal, first through the stateless TerminalDetector::test
 * and then through a detector that remembers its answers. The tests start from the same
 * three-process table and alter their own copy, so a case shows the effect of its change alone.
 * Time is passed in as a number of seconds, which lets the cache tests move the clock either way
 * without waiting.
 */
#include "typing/TerminalDetector.h"

#include "platform/fake/FakeProcessTable.h"

#include <gtest/gtest.h>

using namespace tavelle;

namespace {

// A terminal emulator (100) holding a pty master, with its shell (101) leading a session
// on the pty, and that shell's own child (102).
FakeProcessTable terminalTable() {
    FakeProcessTable table;
    // The third number is the session. 101 leads one because its session equals its own pid; 102
    // shares session 101 and so leads none.
    table.add({100, 1, 50, "xterm", false});
    table.add({101, 100, 101, "bash", true});
    table.add({102, 101, 101, "vim", true});
    table.ptyMasters.insert(100);
    return table;
}

} // namespace

TEST(TerminalDetector, ATerminalHoldsAPtyWhoseSessionLeaderIsItsChild) {
    struct Case {
        const char* name;
        std::function<void(FakeProcessTable&)> change;
        int32_t asked;
        bool isTerminal;
    };
    const Case cases[] = {
        {"terminal", [](FakeProcessTable&) {}, 100, true},
        {"no pty master", [](FakeProcessTable& t) { t.ptyMasters.clear(); }, 100, false},
        {"child not on a pty",
         [](FakeProcessTable& t) { t.records[101].hasPseudoTerminal = false; }, 100, false},
        {"child not a session leader", [](FakeProcessTable& t) { t.records[101].session = 50; },
         100, false},
        {"only a grandchild leads a session",
         [](FakeProcessTable& t) {
             // Now 102 leads a session below 101, and 101 holds a master, so 101 would qualify.
             // The question is about 100, whose direct child no longer leads one.
             t.records[101].session = 50;
             t.records[102].session = 102;
             t.ptyMasters.insert(101);
         },
         100, false},
        {"the shell itself", [](FakeProcessTable&) {}, 101, false},
        {"table unreadable", [](FakeProcessTable& t) { t.tableReadable = false; }, 100, false},
        {"unknown pid", [](FakeProcessTable&) {}, 999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProcessTable table = terminalTable();
        c.change(table);
        EXPECT_EQ(TerminalDetector::test(table, c.asked), c.isTerminal);
    }
}

TEST(TerminalDetector, TheCacheStaysBoundedWhateverTheProcesses) {
    FakeProcessTable table = terminalTable();
    TerminalDetector detector(table);
    EXPECT_TRUE(detector.isTerminal(100, 0));
    // Asks about ten times as many distinct pids as the cache may hold, checking the bound after
    // each answer and not just at the end.
    for (int32_t pid = 1000; pid < 1000 + 10 * int32_t(TerminalDetector::cacheLimit); ++pid) {
        EXPECT_FALSE(detector.isTerminal(pid, 1));
        ASSERT_LE(detector.cachedProcesses(), TerminalDetector::cacheLimit);
    }
    // The answer must be right whether the entry for 100 survived the flood or was dropped and
    // read again.
    EXPECT_TRUE(detector.isTerminal(100, 2));
}

TEST(TerminalDetector, AnswersAreReusedForThirtySeconds) {
    FakeProcessTable table = terminalTable();
    TerminalDetector detector(table);
    EXPECT_TRUE(detector.isTerminal(100, 1000));
    EXPECT_EQ(table.tableReads, 1);

    table.ptyMasters.clear();
    // At 1029.9 the answer is 29.9 seconds old and still reused; at 1030 it is exactly 30 and the
    // table is read again.
    EXPECT_TRUE(detector.isTerminal(100, 1029.9));
    EXPECT_TRUE(detector.isTerminal(100, 900)); // the clock went back: still fresh
    EXPECT_EQ(table.tableReads, 1);
    EXPECT_FALSE(detector.isTerminal(100, 1030));

    // A failed read is an answer like any other.
    table.tableReadable = false;
    table.ptyMasters.insert(100);
    EXPECT_FALSE(detector.isTerminal(100, 2000));
    table.tableReadable = true;
    // The failed answer of 2000 is 10 seconds old here, so it stands although the table can be
    // read again; at 2030 it has run out.
    EXPECT_FALSE(detector.isTerminal(100, 2010));
    EXPECT_TRUE(detector.isTerminal(100, 2030));
}
