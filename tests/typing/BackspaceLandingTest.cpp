#include "typing/BackspaceLanding.h"

#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeClock.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace tavelle;
using namespace std::chrono_literals;

namespace {

constexpr int32_t pid = 77;

// An application that carries out its pending keys one at a time between the reads, as a
// slow application's main loop answers a read between two of its own events.
struct LaggingApp {
    FakeClock clock;
    FakeTextField field;
    FakeAccessibility accessibility{field, pid, &clock};
    std::deque<std::function<void()>> pending;
    int readsPerKey = 1;
    int reads = 0;
    BackspaceLanding landing{accessibility, clock,
                             [this](std::chrono::microseconds time) { clock.advance(time); }};

    LaggingApp() {
        accessibility.beforeAnswer = [this] {
            if (!pending.empty() && ++reads % readsPerKey == 0) {
                pending.front()();
                pending.pop_front();
            }
        };
    }
    // Keys the application has yet to carry out, a code point each.
    void due(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            size_t next = i + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            pending.push_back([this, c = text.substr(i, next - i)] { field.insert(c); });
            i = next;
        }
    }
    void backspaces(int count) {
        for (int i = 0; i < count; ++i)
            pending.push_back([this] { field.backspace(); });
    }
};

} // namespace

// The caret noted before the Backspaces is taken only once the field holds what was typed: a
// field that lags behind the keys before them would make the caret count short.
TEST(BackspaceLanding, WaitsForTheFieldToCatchUpBeforeNotingTheCaret) {
    struct Case {
        const char* name;
        std::string inField;  // carried out already
        std::string stillDue; // keys before the Backspaces the application has yet to carry out
        int backspaces;
        bool begins;
        bool lands;
    };
    const Case cases[] = {
        {"caught up", "Er sagte „", "", 1, true, true},
        {"one key behind", "Er sagte ", "„", 1, true, true},
        {"behind by as many keys as deleted", "Lies bitte ", "’Faust", 6, true, true},
        {"the pair's word with its context", "Lies bitte ’Fa", "ust", 6, true, true},
        {"short text, deletes all", "", "’ab", 3, true, true},
        {"a lagging text that ends the same", "Dada, da", "da", 2, true, true},
        {"unicode counted in code points", "Grüße ", "„Ü", 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaggingApp app;
        app.field.setText(c.inField);
        app.readsPerKey = 4;
        app.due(c.stillDue);
        ASSERT_EQ(app.landing.begin(pid, c.inField + c.stillDue, c.backspaces, 100ms), c.begins);
        EXPECT_TRUE(app.pending.empty()) << "noted before the field caught up";
        app.backspaces(c.backspaces);
        EXPECT_EQ(app.landing.await(100ms), c.lands);
        EXPECT_TRUE(app.pending.empty()) << "landed before the last Backspace was carried out";
    }
}

TEST(BackspaceLanding, ALateBackspaceIsAwaitedOneByOne) {
    LaggingApp app;
    app.field.setText("abcdef");
    app.readsPerKey = 5; // the application needs several reads' time per Backspace
    ASSERT_TRUE(app.landing.begin(pid, "abcdef", 3, 100ms));
    app.backspaces(3);
    EXPECT_TRUE(app.landing.await(100ms));
    EXPECT_EQ(app.field.text(), "abc");
    EXPECT_TRUE(app.pending.empty());
}

// Every way of not knowing ends in false, within the time given: the caller then pauses.
TEST(BackspaceLanding, AnswersFalseWhenItCannotTell) {
    struct Case {
        const char* name;
        std::function<void(LaggingApp&)> setUp;
        std::string typed;
        int backspaces;
    };
    const Case cases[] = {
        {"no element", [](LaggingApp& a) { a.accessibility.hasFocus = false; }, "abc", 1},
        {"no caret", [](LaggingApp& a) { a.accessibility.failing = {"selection"}; }, "abc", 1},
        {"no text", [](LaggingApp& a) { a.accessibility.failing = {"text"}; }, "abc", 1},
        {"the application changed the text", [](LaggingApp&) {}, "xbc", 1},
        {"text selected", [](LaggingApp& a) { a.field.select({0, 2}); }, "abc", 1},
        {"more deleted than typed", [](LaggingApp&) {}, "bc", 3},
        {"nothing deleted", [](LaggingApp&) {}, "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaggingApp app;
        app.field.setText("abc");
        c.setUp(app);
        const auto started = app.clock.monotonicNow();
        EXPECT_FALSE(app.landing.begin(pid, c.typed, c.backspaces, 100ms));
        EXPECT_LE(app.clock.monotonicNow() - started, 100ms);
        EXPECT_FALSE(app.landing.await(100ms)) << "an await after a failed begin";
    }
}

TEST(BackspaceLanding, ABackspaceThatNeverLandsEndsAtTheLimit) {
    LaggingApp app;
    app.field.setText("abc");
    ASSERT_TRUE(app.landing.begin(pid, "abc", 2, 100ms));
    app.backspaces(1); // the second one is lost
    const auto started = app.clock.monotonicNow();
    EXPECT_FALSE(app.landing.await(40ms));
    EXPECT_GE(app.clock.monotonicNow() - started, 40ms);
    EXPECT_LE(app.clock.monotonicNow() - started, 41ms);
}

// A field whose text stays different (the application's own correction) is given up soon, not
// after the whole limit; one that is still behind (shorter) is waited for even while it stalls.
TEST(BackspaceLanding, OnlyAFieldThatSettlesOnOtherTextIsGivenUpEarly) {
    {
        LaggingApp app;
        app.field.setText("Er sagte");
        const auto started = app.clock.monotonicNow();
        EXPECT_FALSE(app.landing.begin(pid, "er sagte", 1, 500ms));
        EXPECT_LT(app.clock.monotonicNow() - started, BackspaceLanding::settled + 5ms);
    }
    {
        LaggingApp app;
        app.field.setText("Er");
        const auto stallEnds = app.clock.monotonicNow() + BackspaceLanding::settled * 2;
        app.accessibility.beforeAnswer = [&] {
            if (app.clock.monotonicNow() >= stallEnds && app.field.text() == "Er")
                app.field.setText("Er sagte");
        };
        EXPECT_TRUE(app.landing.begin(pid, "Er sagte", 1, 500ms));
    }
}
