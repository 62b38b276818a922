/*
 * Checks the deadlines of a held key and of a held-back dead key by asking each object about
 * chosen points in time, so nothing sleeps. A claimed key gets a longer deadline than an unclaimed
 * one, counted from the same start, and the dead key has a time of its own that runs only between
 * begin and end.
 */
#include "platform/linux/x11/X11HeldKey.h"

#include "platform/linux/x11/X11DeadKeyHold.h"
#include "platform/linux/x11/X11Timing.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tavelle;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
// An arbitrary fixed origin; the cases only add offsets to it.
const Clock::time_point start{};

struct HeldCase {
    const char* name;
    bool claimed;
    std::chrono::milliseconds after; // time since the key was held
    bool lapsed;
    std::chrono::milliseconds timeLeft;
};

} // namespace

// The grab thread sleeps for timeLeft; a zero there past the deadline would spin at full CPU.
TEST(X11HeldKey, WatchdogPassesOnAnUnclaimedKeyAndAClaimedOneLaterAndNeverSleepsForNothing) {
    // The cases need claimedWatchdog to be longer than two watchdog periods plus a millisecond.
    // With 250 and 1000 ms, a claimed key at 501 ms has 499 ms left.
    const auto watchdog = x11timing::watchdog;
    const auto answer = x11timing::claimedWatchdog;
    const HeldCase cases[] = {
        {"just held", false, 0ms, false, watchdog},
        {"half-way", false, watchdog / 2, false, watchdog - watchdog / 2},
        {"deadline reached, unclaimed", false, watchdog, true, 0ms},
        {"long past, unclaimed", false, 3 * watchdog, true, 0ms},
        {"claimed before the deadline", true, watchdog / 2, false, answer - watchdog / 2},
        {"claimed, deadline passed: waits for the answer", true, watchdog + 1ms, false,
         answer - watchdog - 1ms},
        {"claimed, a second period passed too: Tavelle is still typing", true, 2 * watchdog + 1ms,
         false, answer - 2 * watchdog - 1ms},
        {"claimed, the answer's deadline reached: the main thread is stuck", true, answer, true,
         0ms},
        {"claimed, long past the answer's deadline", true, 3 * answer, true, 0ms},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        X11HeldKey key(7, false, start);
        if (c.claimed)
            key.claim();
        EXPECT_EQ(key.hasLapsed(start + c.after), c.lapsed);
        EXPECT_EQ(key.timeLeft(start + c.after), c.timeLeft);
    }
}

TEST(X11DeadKeyHold, LapsesOnItsOwnTimeAndOnlyWhilePending) {
    X11DeadKeyHold hold;
    EXPECT_FALSE(hold.isPending());
    // Without a pending dead key there is no deadline, so not even an hour counts as a lapse, and
    // the time left is absent rather than zero.
    EXPECT_FALSE(hold.hasLapsed(start + 1h));
    EXPECT_EQ(hold.timeLeft(start), std::nullopt);

    hold.begin(start);
    const auto wait = x11timing::deadKeyHandBack;
    EXPECT_TRUE(hold.isPending());
    EXPECT_FALSE(hold.hasLapsed(start + wait - 1ms));
    EXPECT_EQ(hold.timeLeft(start + wait - 1ms), 1ms);
    // A fraction of a millisecond left rounds up, so the thread does not wake too early.
    EXPECT_EQ(hold.timeLeft(start + wait - 1500us), 2ms);
    // The deadline itself already counts as lapsed; past it the time left stays at zero and never
    // turns negative.
    EXPECT_TRUE(hold.hasLapsed(start + wait));
    EXPECT_EQ(hold.timeLeft(start + wait + 5ms), 0ms);

    hold.end();
    EXPECT_FALSE(hold.isPending());
    // The same moment had lapsed before end(), so the hold must forget its start.
    EXPECT_FALSE(hold.hasLapsed(start + wait));
}
