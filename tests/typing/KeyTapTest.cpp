#include "platform/fake/FakeForm.h"
#include "tests/typing/Pipeline.h"

#include <gtest/gtest.h>
#include <random>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace tavelle;
using tavelle::testing::Pipeline;

namespace {

// A decider that answers from a script and remembers what it was asked.
struct ScriptedDecider final : EditDecider {
    Answer answer;
    std::vector<std::string> typedTexts;
    Answer decide(std::string_view, std::string_view typed, int32_t) override {
        typedTexts.emplace_back(typed);
        return answer;
    }
    bool keepsDebugLog() const override { return true; }
};

struct ScriptedTap {
    FakePlatform platform;
    ScriptedDecider decider;
    KeyTap tap{decider, platform.keys, platform.injector, DeadKeys(nullptr, nullptr),
               &platform.log};
    ScriptedTap() { tap.start(); }
};

using Holding = bool (*)(const FakeKeySource&, const KeyEvent&);

class BothDeliveries : public ::testing::TestWithParam<Holding> {
protected:
    void SetUp() override { pipeline.platform.keys.isHeld = GetParam(); }
    Pipeline pipeline;
};

} // namespace

namespace tavelle {
// Test output names the delivery, not a function's address.
void PrintTo(Holding holding, std::ostream* out) {
    *out << (holding == &FakeKeySource::x11Holding ? "quote keys held" : "all keys held");
}
} // namespace tavelle

// X11 holds only quote keys and observes Backspace; a platform that holds every key must
// give the same visible result.
INSTANTIATE_TEST_SUITE_P(Delivery, BothDeliveries,
                         ::testing::Values(&FakeKeySource::x11Holding, &FakeKeySource::allHeld),
                         [](const auto& info) {
                             return info.index == 0 ? "QuoteKeysHeld" : "AllKeysHeld";
                         });

TEST_P(BothDeliveries, BackspaceTakesBackAReplacementOnce) {
    pipeline.platform.type("Er sagte \"");
    EXPECT_EQ(pipeline.text(), "Er sagte „");
    EXPECT_EQ(pipeline.tap.buffer().text(), "Er sagte „");

    pipeline.press(XKB_KEY_BackSpace);
    EXPECT_EQ(pipeline.text(), "Er sagte \"");
    EXPECT_EQ(pipeline.tap.buffer().text(), "Er sagte \"");
    EXPECT_FALSE(pipeline.tap.followUp().isPending());

    pipeline.press(XKB_KEY_BackSpace); // an ordinary Backspace now
    EXPECT_EQ(pipeline.text(), "Er sagte ");
    EXPECT_EQ(pipeline.tap.buffer().text(), "Er sagte ");
}

TEST_P(BothDeliveries, BackspaceAfterAPairingRewriteRestoresWhatWasTyped) {
    pipeline.platform.type("Er sagte 'Hallo");
    const std::string afterOpening = pipeline.text();
    EXPECT_EQ(afterOpening, "Er sagte ’Hallo");
    pipeline.platform.type("'");
    ASSERT_EQ(pipeline.text(), "Er sagte ‚Hallo‘");
    EXPECT_EQ(pipeline.reports.back().rule, Decision::Rule::curly);

    pipeline.press(XKB_KEY_BackSpace);
    // The earlier replacement of the opening quote stays; the rewrite is undone.
    EXPECT_EQ(pipeline.text(), afterOpening + "'");
    EXPECT_EQ(pipeline.tap.buffer().text(), afterOpening + "'");
}

TEST_P(BothDeliveries, AnEditThatRetypesTheSameQuoteLetsTheKeyThrough) {
    ScriptedTap scripted;
    scripted.platform.keys.isHeld = GetParam();
    scripted.decider.answer = FollowUp::Rewrite{0, "\""};
    scripted.platform.type("a\"");
    EXPECT_EQ(scripted.platform.field.text(), "a\"");
    EXPECT_TRUE(scripted.platform.injector.events.empty());
    EXPECT_EQ(scripted.tap.buffer().text(), "a\"");
    EXPECT_FALSE(scripted.tap.followUp().isPending());
}

TEST(KeyTap, ObservedQuoteIsTakenOutBeforeTheEdit) {
    ScriptedTap scripted;
    scripted.platform.keys.isHeld = [](const FakeKeySource&, const KeyEvent&) { return false; };
    scripted.decider.answer = FollowUp::Rewrite{0, "“"};
    scripted.platform.type("a\"");
    EXPECT_EQ(scripted.platform.field.text(), "a“");
    EXPECT_EQ(scripted.platform.injector.posted(), "<BS>“");
    EXPECT_EQ(scripted.tap.buffer().text(), "a“");
    // The Backspace is announced with the quote it takes out.
    ASSERT_EQ(scripted.platform.injector.notes.size(), 1u);
    EXPECT_EQ(scripted.platform.injector.notes[0].typed, "a\"");

    // When not even that Backspace can be posted, the quote stays and the buffer has it.
    scripted.platform.injector.fails = true;
    scripted.platform.type(" \"");
    EXPECT_EQ(scripted.platform.field.text(), "a“ \"");
    EXPECT_EQ(scripted.tap.buffer().text(), "a“ \"");
    EXPECT_FALSE(scripted.tap.followUp().isPending());
}

// An edit the platform could not post is not taken as done: where nothing was posted the key
// types itself, and the buffer keeps only what landed, so that the next decision and a
// Backspace's take-back go by what the field holds.
TEST_P(BothDeliveries, AnEditThatCouldNotBePostedIsNotTakenAsDone) {
    struct Case {
        std::optional<size_t> postsBeforeFailing; // none: nothing can be posted
        std::string field;
    };
    const Case cases[] = {
        {std::nullopt, "Sie sagte ab'"},
        {1, "Sie sagte a"},   // one Backspace
        {3, "Sie sagte ‚"},   // both Backspaces and the first character
        {5, "Sie sagte ‚ab"}, // all but the closing quote
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ScriptedTap scripted;
        scripted.platform.keys.isHeld = GetParam();
        scripted.decider.answer = FollowUp::Rewrite{2, "‚ab‘"};
        scripted.platform.type("Sie sagte ab");
        FakeKeyInjector& injector = scripted.platform.injector;
        if (c.postsBeforeFailing)
            injector.failsAfter = *c.postsBeforeFailing;
        else
            injector.fails = true;
        scripted.platform.type("'");
        EXPECT_EQ(scripted.platform.field.text(), c.field);
        EXPECT_EQ(scripted.tap.buffer().text(), c.field);
        EXPECT_FALSE(scripted.tap.followUp().isPending());
        EXPECT_EQ(scripted.platform.keys.verdicts.back(),
                  c.postsBeforeFailing ? KeyVerdict::swallow : KeyVerdict::pass);
    }
}

TEST_P(BothDeliveries, ATakeBackThatCouldNotBePostedLeavesAnOrdinaryBackspace) {
    pipeline.platform.type("Er sagte \"");
    ASSERT_EQ(pipeline.text(), "Er sagte „");
    pipeline.platform.injector.fails = true;
    pipeline.press(XKB_KEY_BackSpace);
    EXPECT_EQ(pipeline.text(), "Er sagte ");
    EXPECT_EQ(pipeline.tap.buffer().text(), "Er sagte ");
    EXPECT_EQ(pipeline.platform.keys.verdicts.back(), KeyVerdict::pass);
}

TEST(KeyTap, AnEditNeverDeletesMoreThanWasTyped) {
    ScriptedTap scripted;
    scripted.platform.field.setText("earlier text ");
    scripted.decider.answer = FollowUp::Rewrite{50, "‚ab‘"};
    scripted.platform.type("ab'");
    EXPECT_EQ(scripted.platform.field.text(), "earlier text ‚ab‘");
    EXPECT_EQ(scripted.tap.buffer().text(), "‚ab‘");
}

TEST(KeyTap, ForgetsTheTypingRun) {
    struct Case {
        const char* name;
        std::function<void(Pipeline&)> interrupt;
    };
    const Case cases[] = {
        {"Left", [](Pipeline& p) { p.press(XKB_KEY_Left); }},
        {"Escape", [](Pipeline& p) { p.press(XKB_KEY_Escape); }},
        {"Delete", [](Pipeline& p) { p.press(XKB_KEY_Delete); }},
        {"Page_Down", [](Pipeline& p) { p.press(XKB_KEY_Page_Down); }},
        {"Control+V", [](Pipeline& p) { p.press(XKB_KEY_v, Modifier::control); }},
        {"Alt+F", [](Pipeline& p) { p.press(XKB_KEY_f, Modifier::alt); }},
        {"Super+A", [](Pipeline& p) { p.press(XKB_KEY_a, Modifier::super); }},
        {"click", [](Pipeline& p) { p.platform.keys.click(); }},
        {"secure input",
         [](Pipeline& p) {
             KeyEvent event = p.platform.keyboard.character("x");
             event.isSecureInput = true;
             p.platform.keys.press(event);
         }},
        {"switched off",
         [](Pipeline& p) { p.platform.keys.switchOff(KeySourceInterruption::timeout); }},
        {"Tab", [](Pipeline& p) { p.press(XKB_KEY_Tab); }},
        {"Shift+Tab", [](Pipeline& p) { p.press(XKB_KEY_ISO_Left_Tab, Modifier::shift); }},
        {"Return", [](Pipeline& p) { p.press(XKB_KEY_Return); }},
        {"keypad Enter", [](Pipeline& p) { p.press(XKB_KEY_KP_Enter); }},
        {"focus notice", [](Pipeline& p) { p.platform.keys.focusChanged(); }},
        {"another window",
         [](Pipeline& p) {
             KeyEvent event = p.platform.keyboard.key(XKB_KEY_F5);
             event.window = 7;
             p.platform.keys.press(event);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline pipeline;
        pipeline.platform.keys.focusChanged(); // the field's own focus, told before its keys
        pipeline.platform.type("Er sagte \"abc");
        ASSERT_TRUE(pipeline.tap.followUp().isPending() || !pipeline.tap.buffer().empty());
        c.interrupt(pipeline);
        EXPECT_TRUE(pipeline.tap.buffer().empty());
        EXPECT_FALSE(pipeline.tap.followUp().isPending());
    }
}

// A focus notice comes at its own pace, often after keys already typed into the new field. One
// that tells of the move a new window or Tab made (the run ended there already) keeps what was
// typed since; any other ends the run, as a click does.
TEST(KeyTap, AFocusNoticeEndsTheRunUnlessItTellsOfAMoveAlreadySeen) {
    struct Case {
        const char* name;
        std::vector<std::string> steps; // text to type, or <notice>, <window>, <click>
        std::string typedAtTheQuote;
    };
    const std::string long65(65, 'x');
    const Case cases[] = {
        {"the application moved the focus", {"ab", "<notice>"}, ""},
        {"the new window's field, told late", {"<window>", "He said ", "<notice>"}, "He said "},
        {"the field after Tab, told late", {"ab\t", "cd", "<notice>"}, "cd"},
        {"told in time, then a move of its own", {"ab\t", "<notice>", "cd", "<notice>"}, ""},
        {"told before its Tab, then another", {"ab", "<notice>", "\t", "cd", "<notice>"}, ""},
        {"a click tells of no move", {"<click>", "cd", "<notice>"}, ""},
        {"too long after the Tab", {"ab\t", long65, "<notice>"}, ""},
        {"the same field again", {"ab\t", "<notice>", "cd"}, "cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTap scripted;
        scripted.platform.type("So"); // the first field, told of already
        scripted.platform.keys.focusChanged();
        for (const std::string& step : c.steps) {
            if (step == "<notice>") {
                scripted.platform.keys.focusChanged();
            } else if (step == "<click>") {
                scripted.platform.keys.click();
            } else if (step == "<window>") {
                KeyEvent event = scripted.platform.keyboard.key(XKB_KEY_F5);
                event.window = 7;
                scripted.platform.keys.press(event);
            } else {
                scripted.platform.type(step);
            }
        }
        scripted.platform.type("\"");
        ASSERT_EQ(scripted.decider.typedTexts.size(), 1u);
        EXPECT_EQ(scripted.decider.typedTexts[0], c.typedAtTheQuote);
    }
}

// The field the focus went to lags behind the keys, and the accessibility bus tells of the move
// only after the keys typed there: the opening quote is still decided on what was typed.
TEST(KeyTap, ALateFocusNoticeLeavesTheDecisionItsTypedText) {
    Pipeline pipeline;
    KeyEvent first = pipeline.platform.keyboard.character("H");
    first.window = 7;
    pipeline.platform.keys.press(first);
    pipeline.platform.type("e said ");
    pipeline.platform.field.setText("He said"); // the application is a key behind
    pipeline.platform.keys.focusChanged();
    pipeline.platform.type("\"");
    EXPECT_EQ(pipeline.text(), "He said“");
}

// A password field reported late still keeps nothing of what was typed into it.
TEST(KeyTap, ALatePasswordFieldNoticeWipesWhatWasTypedThere) {
    ScriptedTap scripted;
    scripted.platform.type("name\ts3c");
    scripted.platform.keys.focusChanged(true);
    EXPECT_TRUE(scripted.tap.buffer().empty());
    EXPECT_TRUE(scripted.tap.isInSecureField());
}

// A login form: the name, the password, then a visible field. Whether the focus moves by
// Tab alone or the platform reports it too, nothing typed in one field reaches the next,
// and the password is never typed back in clear.
TEST(KeyTap, TextTypedInOneFieldNeverReachesAnother) {
    for (bool reported : {false, true}) {
        SCOPED_TRACE(reported ? "focus reported" : "Tab only");
        Pipeline pipeline;
        FakeForm form(pipeline.platform.field, pipeline.platform.accessibility,
                      pipeline.platform.keys, {{false, ""}, {true, ""}, {false, ""}});
        form.reportsFocus = reported;
        pipeline.platform.type("'bob\t");
        ASSERT_EQ(form.focused(), 1u);
        for (KeyEvent event : pipeline.platform.keyboard.type("s3cret")) {
            pipeline.platform.keys.press(event);
            EXPECT_EQ(pipeline.tap.buffer().text().find("bob"), std::string::npos);
            // Reported as a password field, it is not even kept until the next Tab.
            if (reported) {
                EXPECT_TRUE(pipeline.tap.buffer().empty());
            }
        }
        pipeline.press(XKB_KEY_Tab);
        EXPECT_TRUE(pipeline.tap.buffer().empty());
        pipeline.platform.type("ok'");
        ASSERT_EQ(form.focused(), 2u);
        EXPECT_EQ(form.text(1), "s3cret");
        EXPECT_EQ(form.text(2), "ok’");
        EXPECT_EQ(form.text(0), "’bob");
        for (const DecisionReport& report : pipeline.reports)
            EXPECT_LE(report.characters, 3);
    }
}

// Once the decider finds a password field (or the platform reports one), the tap keeps
// nothing of what is typed there until the focus moves on.
TEST(KeyTap, APasswordFieldKeepsNothing) {
    for (bool reported : {false, true}) {
        SCOPED_TRACE(reported ? "focus reported" : "found by a quote key");
        Pipeline pipeline;
        FakeForm form(pipeline.platform.field, pipeline.platform.accessibility,
                      pipeline.platform.keys, {{false, "name"}, {true, ""}});
        form.reportsFocus = reported;
        pipeline.press(XKB_KEY_Tab);
        pipeline.platform.type(reported ? "s3\"" : "\"");
        EXPECT_TRUE(pipeline.tap.isInSecureField());
        EXPECT_TRUE(pipeline.tap.buffer().empty());
        pipeline.platform.type("cr'et");
        pipeline.press(XKB_KEY_BackSpace);
        pipeline.press(XKB_KEY_Left);
        pipeline.platform.type("x");
        EXPECT_TRUE(pipeline.tap.buffer().empty());
        EXPECT_TRUE(pipeline.tap.isInSecureField());
        EXPECT_EQ(form.text(1), reported ? "s3\"cr'xe" : "\"cr'xe");
        EXPECT_TRUE(pipeline.reports.empty());

        // Back in the name field: reported at once, or found out by the next quote key.
        pipeline.press(XKB_KEY_Tab);
        EXPECT_EQ(pipeline.tap.isInSecureField(), !reported);
        pipeline.platform.type(" 'ab");
        EXPECT_FALSE(pipeline.tap.isInSecureField());
        EXPECT_TRUE(pipeline.tap.buffer().text().ends_with("ab"));
        EXPECT_FALSE(pipeline.reports.empty());
    }
}

// The focus moved into an ordinary field without notice: the next quote key finds it out.
TEST(KeyTap, APasswordFieldLeftUnnoticedIsFoundOutByTheNextQuote) {
    ScriptedTap scripted;
    scripted.decider.answer = EditDecider::Answer::secureField();
    scripted.platform.type("pw'd");
    EXPECT_TRUE(scripted.tap.buffer().empty());
    scripted.decider.answer = std::nullopt;
    scripted.platform.type("'ab");
    EXPECT_FALSE(scripted.tap.isInSecureField());
    EXPECT_EQ(scripted.tap.buffer().text(), "'ab");
    EXPECT_EQ(scripted.decider.typedTexts, (std::vector<std::string>{"pw", ""}));
}

TEST(KeyTap, AfterForgettingTheDecisionSeesNoTypedText) {
    ScriptedTap scripted;
    scripted.platform.type("abc");
    scripted.platform.keys.press(scripted.platform.keyboard.key(XKB_KEY_Left));
    scripted.platform.type("\"");
    ASSERT_EQ(scripted.decider.typedTexts.size(), 1u);
    EXPECT_EQ(scripted.decider.typedTexts[0], "");
}

TEST(KeyTap, AnotherProcessStartsWithAnEmptyBuffer) {
    ScriptedTap scripted;
    scripted.platform.type("abc");
    KeyEvent elsewhere = scripted.platform.keyboard.character("d");
    elsewhere.pid = 99;
    scripted.platform.keys.press(elsewhere);
    EXPECT_EQ(scripted.tap.buffer().text(), "d");
    EXPECT_EQ(scripted.tap.targetProcess(), 99);
}

TEST(KeyTap, SecureInputPassesEveryKeyAndKeepsNothing) {
    ScriptedTap scripted;
    scripted.decider.answer = FollowUp::Rewrite{0, "“"};
    for (KeyEvent event : scripted.platform.keyboard.type("pw\"d")) {
        event.isSecureInput = true;
        EXPECT_EQ(scripted.platform.keys.press(event), KeyVerdict::pass);
    }
    EXPECT_TRUE(scripted.tap.buffer().empty());
    EXPECT_TRUE(scripted.decider.typedTexts.empty());
    EXPECT_EQ(scripted.platform.field.text(), "pw\"d");
}

TEST(KeyTap, OwnEventsChangeNothing) {
    Pipeline pipeline;
    pipeline.platform.injector.echo = true; // posted events pass the source again
    pipeline.platform.type("Er sagte \"Hallo");
    EXPECT_EQ(pipeline.text(), "Er sagte „Hallo");
    EXPECT_EQ(pipeline.tap.buffer().text(), "Er sagte „Hallo");

    KeyEvent own = pipeline.platform.keyboard.character("x");
    own.isOwn = true;
    pipeline.platform.keys.press(own);
    EXPECT_EQ(pipeline.tap.buffer().text(), "Er sagte „Hallo");
}

TEST(KeyTap, AltGrQuoteIsNoQuoteKey) {
    ScriptedTap scripted;
    scripted.decider.answer = FollowUp::Rewrite{0, "“"};
    KeyEvent event = scripted.platform.keyboard.character("'");
    event.modifiers |= Modifier::altGr;
    EXPECT_EQ(scripted.platform.keys.press(event), KeyVerdict::pass);
    EXPECT_TRUE(scripted.decider.typedTexts.empty());
    EXPECT_EQ(scripted.tap.buffer().text(), "'");
}

TEST(KeyTap, ComesBackOnAfterBeingSwitchedOffWhileAccessRemains) {
    ScriptedTap scripted;
    bool stopped = false;
    scripted.tap.onStop = [&] { stopped = true; };
    scripted.platform.keys.switchOff(KeySourceInterruption::timeout);
    EXPECT_EQ(scripted.platform.keys.resumes, 1);
    EXPECT_TRUE(scripted.tap.isRunning());
    EXPECT_FALSE(stopped);

    scripted.platform.keys.hasAccess = false;
    scripted.platform.keys.switchOff(KeySourceInterruption::userInput);
    EXPECT_FALSE(scripted.tap.isRunning());
    EXPECT_TRUE(stopped);

    EXPECT_FALSE(scripted.tap.start()); // access is still missing
    scripted.platform.keys.hasAccess = true;
    EXPECT_TRUE(scripted.tap.start());
    EXPECT_TRUE(scripted.tap.start());

    std::vector<std::string> lines;
    for (const auto& line : scripted.platform.log.lines)
        lines.push_back(line.category + ": " + line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "KeyTap: Event tap started",
                         "KeyTap: Event tap was turned off (timeout); turning it back on",
                         "KeyTap: Event tap was turned off without access; removing it",
                         "KeyTap: Event tap started",
                     }));
}

TEST(KeyTap, LogsRewritesButNotPlainReplacements) {
    Pipeline pipeline;
    pipeline.setDebugLog(true);
    pipeline.platform.type("Er sagte 'Hallo'");
    std::vector<std::string> keyTapLines;
    for (const auto& line : pipeline.platform.log.lines)
        if (line.category == "KeyTap")
            keyTapLines.push_back(line.text);
    EXPECT_EQ(keyTapLines, std::vector<std::string>{"Rewrite: deleted 6, typed 7 characters"});
}

TEST(KeyTap, NoLogLineHoldsTypedText) {
    Pipeline pipeline;
    pipeline.setDebugLog(true);
    pipeline.platform.type(
        "Der Zwiebelkuchen ist gut, sagte er: \"Zwiebelkuchen\" und 'Zwiebelkuchen'");
    pipeline.press(XKB_KEY_BackSpace);
    pipeline.platform.type("Zwiebelkuchen don't");
    ASSERT_FALSE(pipeline.platform.log.lines.empty());
    for (const auto& line : pipeline.platform.log.lines) {
        EXPECT_EQ(line.text.find("Zwiebel"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("kuchen"), std::string::npos) << line.text;
    }
}

TEST(KeyTap, DebugLogOffWritesNothing) {
    Pipeline pipeline;
    pipeline.platform.type("Er sagte 'Hallo'");
    EXPECT_TRUE(pipeline.platform.log.lines.empty());
    EXPECT_FALSE(pipeline.reports.empty());
}

TEST(KeyTap, DeadKeysOnUsInternational) {
    Pipeline pipeline(XkbKeymaps::fromNames("us", "intl"), "en_US.UTF-8");
    for (KeyEvent event : pipeline.platform.keyboard.type("Er sagte "))
        pipeline.platform.keys.press(event);
    // The double quote on us(intl): Shift with the dead apostrophe key, then Space.
    pipeline.press(XKB_KEY_dead_diaeresis);
    EXPECT_TRUE(pipeline.tap.deadKeys().isPending());
    EXPECT_EQ(pipeline.text(), "Er sagte ");
    pipeline.press(XKB_KEY_space);
    EXPECT_EQ(pipeline.text(), "Er sagte „");
    ASSERT_EQ(pipeline.reports.size(), 1u);

    // A dead key completed to a letter is ordinary typing.
    pipeline.press(XKB_KEY_dead_acute);
    pipeline.press(XKB_KEY_e);
    EXPECT_EQ(pipeline.text(), "Er sagte „é");
    EXPECT_EQ(pipeline.tap.buffer().text(), "Er sagte „é");
    EXPECT_EQ(pipeline.reports.size(), 1u);

    // Backspace clears a pending dead key.
    pipeline.press(XKB_KEY_dead_acute);
    pipeline.press(XKB_KEY_BackSpace);
    EXPECT_FALSE(pipeline.tap.deadKeys().isPending());
}

// Whatever the user types, the buffer is what the field ends with, for either delivery; and
// what is noted before Backspaces is what the field held before the caret then.
TEST_P(BothDeliveries, TheBufferFollowsTheField) {
    const auto& notes = pipeline.platform.injector.notes;
    size_t checked = 0;
    std::mt19937 random(4);
    const char* const keys[] = {
        "a",  "b", " ",         " ",    "\"", "'",         "\"", "'", "’", "é", "\xF0\x9F\x91\x8D",
        "\n", ".", "Er sagte ", "the ", "`",  "http://x/", "BS", "BS"};
    std::uniform_int_distribution<size_t> pick(0, std::size(keys) - 1);
    for (int step = 0; step < 3000; ++step) {
        const std::string key = keys[pick(random)];
        if (key == "BS")
            pipeline.press(XKB_KEY_BackSpace);
        else
            pipeline.platform.type(key);
        const std::string field = pipeline.text();
        const std::string_view buffer = pipeline.tap.buffer().text();
        ASSERT_LE(pipeline.tap.buffer().size(), TypedBuffer::limit);
        ASSERT_TRUE(field.ends_with(buffer)) << "step " << step << ": " << field << " | " << buffer;
        for (; checked < notes.size(); ++checked)
            ASSERT_TRUE(!notes[checked].typed.empty() &&
                        notes[checked].field.ends_with(notes[checked].typed))
                << "step " << step << ": " << notes[checked].field << " | " << notes[checked].typed;
    }
    EXPECT_GT(notes.size(), 10u);
}
