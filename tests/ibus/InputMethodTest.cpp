#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/linux/XkbKeymaps.h"
#include "platform/linux/ibus/InputMethodAccessibility.h"
#include "platform/linux/ibus/InputMethodAppLookup.h"
#include "platform/linux/ibus/InputMethodEngines.h"
#include "platform/linux/ibus/InputMethodFrontProcess.h"
#include "platform/linux/ibus/InputMethodInjector.h"
#include "platform/linux/ibus/InputMethodKeySource.h"
#include "platform/linux/ibus/InputMethodKeyboard.h"
#include "platform/linux/ibus/YieldingKeySource.h"
#include "tests/ibus/FakeInputContext.h"
#include "tests/typing/WordRecognizer.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#include <gtest/gtest.h>
#include <utility>
#include <xkbcommon/xkbcommon.h>

using namespace tavelle;
using tavelle::testing::FakeInputContext;

namespace {

// The engine's whole pipeline over one fake client: keys as IBus delivers them (keyval, evdev
// code, state), the decider reading the client's surrounding text and purpose.
struct Engine {
    explicit Engine(LayoutName layout = {"de", ""}) {
        client.engineLayout = layout;
        focus.focusIn(client);
        tap.start();
    }

    // Presses the key that types keysym on the engine's layout, as the user would, and lets
    // the client handle it when the engine does not consume it. Returns whether it consumed.
    bool press(uint32_t keysym, uint32_t extraState = 0) {
        const auto [keycode, state] = keyFor(keysym);
        const bool consumed = keys.processKey(keysym, keycode, state | extraState);
        client.done();
        // A client that types passed keys late types the previous one after this key's edits.
        typeLatePassedKeys();
        if (!consumed && client.typesPassedKeysLate)
            client.latePassed.push_back(keysym);
        else if (!consumed)
            client.typeAsClient(keysym);
        keys.processKey(keysym, keycode, state | extraState | KeyState::release);
        return consumed;
    }
    void type(std::string_view text) {
        for (const char32_t c : toUtf32(text))
            press(xkb_utf32_to_keysym(c));
    }
    void typeLatePassedKeys() {
        for (const uint32_t keysym : std::exchange(client.latePassed, {}))
            client.typeAsClient(keysym);
    }
    std::string text() {
        typeLatePassedKeys();
        return client.field.text();
    }

    std::pair<uint32_t, uint32_t> keyFor(uint32_t keysym) {
        const auto key = tavelle::testing::keyOn(keyboard.keymap().get(), keysym);
        if (key.first == 0)
            ADD_FAILURE() << "no key for keysym " << keysym;
        return key;
    }
    static std::u32string toUtf32(std::string_view text) {
        std::u32string out;
        for (size_t i = 0; i < text.size();) {
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            out.push_back(c);
            i += length;
        }
        return out;
    }

    FakeInputContext client;
    FakePlatform platform;
    InputMethodFocus focus;
    InputMethodKeyboard keyboard{focus};
    InputMethodAccessibility accessibility{focus};
    InputMethodInjector injector{focus, [this](int32_t) { return client.readsDeletionsAsBytes; }};
    InputMethodAppLookup apps{focus, platform.apps};
    InputMethodKeySource keys{focus, DeadKeys([this] { return keyboard.keymap(); },
                                              XkbKeymaps::composeTable("en_US.UTF-8"))};
    std::vector<DecisionReport> reports;
    QuoteDecider decider{
        QuoteDecider::Platform{accessibility, platform.processes, apps, platform.clock,
                               [] { return std::optional<QuoteLanguage>(); },
                               [] { return std::vector<std::string>{"en-US"}; }, nullptr},
        std::make_shared<LanguageDetector>(std::make_unique<tavelle::testing::WordRecognizer>()),
        [this](const DecisionReport& report) { reports.push_back(report); }};
    KeyTap tap{decider, keys, injector, DeadKeys(nullptr, nullptr)};
};

} // namespace

TEST(InputMethod, SentencesComeOutWithTheirLanguagesQuotes) {
    struct Case {
        LayoutName layout;
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {{"de", ""}, "Er sagte \"ja\" und ging", "Er sagte „ja“ und ging"},
        {{"us", ""}, "He said \"yes\" and it's done", "He said “yes” and it’s done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Engine engine(c.layout);
        engine.type(c.typed);
        EXPECT_EQ(engine.text(), c.expected);
        ASSERT_FALSE(engine.reports.empty());
        EXPECT_EQ(engine.reports.back().appName, "gedit");
        EXPECT_EQ(engine.reports.back().textSource, TextSource::accessibility);
    }
}

TEST(InputMethod, KeysItDoesNotChangePassToTheClient) {
    Engine engine;
    engine.client.client = "gtk3-im:gedit";
    struct Case {
        uint32_t keysym;
        uint32_t state;
    };
    const Case cases[] = {
        {XKB_KEY_a, 0},     {XKB_KEY_quotedbl, KeyState::control}, // a shortcut
        {XKB_KEY_space, 0}, {XKB_KEY_Shift_L, 0},
        {XKB_KEY_Left, 0},  {XKB_KEY_Return, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_FALSE(engine.keys.processKey(c.keysym, 30, c.state));
        EXPECT_FALSE(engine.keys.processKey(c.keysym, 30, c.state | KeyState::release));
    }
    EXPECT_TRUE(engine.client.commits.empty());
    // A client that types passed keys late gets the text of letters from the engine; the
    // keys that type none still pass.
    engine.client.client = "QIBusInputContext";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        const bool typesText = c.state == 0 && (c.keysym == XKB_KEY_a || c.keysym == XKB_KEY_space);
        EXPECT_EQ(engine.keys.processKey(c.keysym, 30, c.state), typesText);
        EXPECT_FALSE(engine.keys.processKey(c.keysym, 30, c.state | KeyState::release));
    }
    EXPECT_EQ(engine.client.commits, (std::vector<std::string>{"a", " "}));
    // Keys the engine forwarded itself come back marked and pass too.
    EXPECT_FALSE(engine.keys.processKey(XKB_KEY_quotedbl, 0, KeyState::forwarded));
    EXPECT_TRUE(engine.reports.empty());
}

// Qt's and GTK 4's modules hand a passed key to the field only after the engine's answer
// returns, while committed text lands at once: at machine speed a quote overtook the letters
// before it.
TEST(InputMethod, ClientsThatTypePassedKeysLateKeepTheOrder) {
    const std::string clients[] = {"QIBusInputContext", "gtk4-im:gedit"};
    for (const std::string& name : clients) {
        SCOPED_TRACE(name);
        Engine engine;
        engine.client.client = name;
        engine.client.typesPassedKeysLate = true;
        engine.type("Er sagte \"ja\" und es's war");
        EXPECT_EQ(engine.text(), "Er sagte „ja“ und es’s war");
        // A Backspace still takes the replacement back.
        engine.type(" \"");
        EXPECT_TRUE(engine.press(XKB_KEY_BackSpace));
        EXPECT_EQ(engine.text(), "Er sagte „ja“ und es’s war \"");
    }
}

TEST(InputMethod, SurroundingTextWithTheCaretInsideOrASelection) {
    struct Case {
        std::string text;
        TextRange selection; // location, length in code points
        std::string expected;
    };
    const Case cases[] = {
        // The caret after "sagte ": the text after it stays where it is.
        {"Er sagte heute und ging", {9, 0}, "Er sagte „heute und ging"},
        // A selected word is replaced by the quote.
        {"Er sagte heute und ging", {9, 5}, "Er sagte „ und ging"},
        // Nothing before the caret: no language to go by but the fallback.
        {"und ging", {0, 0}, "“und ging"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Engine engine;
        engine.client.field.setText(c.text);
        engine.client.field.select(c.selection);
        engine.press(XKB_KEY_quotedbl);
        EXPECT_EQ(engine.text(), c.expected);
        ASSERT_EQ(engine.reports.size(), 1u);
        EXPECT_EQ(engine.reports[0].field->cursor, c.selection.location);
    }
}

TEST(InputMethod, BackspaceTakesBackAReplacementInEveryKindOfClient) {
    struct Case {
        std::string client;
        bool surrounding;
        bool forwards; // the edit goes into the client's key queue
    };
    const Case cases[] = {
        {"gtk4-im:gedit", true, false},
        {"QIBusInputContext", true, false},
        {"QIBusInputContext", false, true}, // no surrounding text to delete in
        {"gtk3-im:gedit", true, true},      // keeps forwarded keys in order with passed ones
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client + (c.surrounding ? " with surrounding text" : ""));
        Engine engine;
        engine.client.client = c.client;
        engine.client.offersSurroundingText = c.surrounding;
        engine.type("Er sagte \"");
        EXPECT_EQ(engine.text(), "Er sagte „");
        EXPECT_EQ(engine.reports.back().textSource,
                  c.surrounding ? TextSource::accessibility : TextSource::typed);

        EXPECT_TRUE(engine.press(XKB_KEY_BackSpace));
        EXPECT_EQ(engine.text(), "Er sagte \"");
        if (!c.forwards) {
            EXPECT_EQ(engine.client.deletions, std::vector<uint32_t>{1});
            EXPECT_TRUE(engine.client.forwarded.empty());
        } else {
            // Deletion and retyping both go through the client's key queue, in order, marked
            // so that the client types them without asking the engine again.
            using F = FakeInputContext::Forwarded;
            constexpr uint32_t mark = KeyState::forwarded;
            constexpr uint32_t up = KeyState::forwarded | KeyState::release;
            const std::vector<F> replacement{{XKB_KEY_doublelowquotemark, mark},
                                             {XKB_KEY_doublelowquotemark, up}};
            const std::vector<F> takeBack{{XKB_KEY_BackSpace, mark},
                                          {XKB_KEY_BackSpace, up},
                                          {XKB_KEY_quotedbl, mark},
                                          {XKB_KEY_quotedbl, up}};
            std::vector<F> all = replacement;
            all.insert(all.end(), takeBack.begin(), takeBack.end());
            EXPECT_EQ(engine.client.forwarded, all);
            EXPECT_TRUE(engine.client.deletions.empty());
            // GTK answers its own deletions with a reset, which must not end the run.
            engine.keys.clientReset();
            EXPECT_EQ(engine.tap.buffer().text(), "Er sagte \"");
        }
        // The next Backspace is the client's own.
        EXPECT_FALSE(engine.press(XKB_KEY_BackSpace));
        EXPECT_EQ(engine.text(), "Er sagte ");
    }
}

// GNOME Shell is the IBus client of every Wayland application there and passes the engine's
// edits on over text-input, where only the last deletion and the last commit before the
// client's next state count: each edit goes as one of each. It passes the deletion's count on
// as it is, which GTK 3 reads as bytes and GTK 4 as characters.
TEST(InputMethod, EveryEditArrivesWholeWhereOnlyTheLastOfEachCounts) {
    struct Case {
        LayoutName layout;
        std::string typed; // "\b": Backspace
        std::string expected;
    };
    const Case cases[] = {
        {{"de", ""}, "Sie meinte 'vielleicht'", "Sie meinte ‚vielleicht‘"},
        {{"de", ""}, "Sie sagte 'schön'", "Sie sagte ‚schön‘"},
        {{"us", ""}, "he said 'maybe'", "he said ‘maybe’"},
        // The opening quote revisited at the closing one.
        {{"de", ""}, "\"ich sagte das nicht\"", "„ich sagte das nicht“"},
        // Backspace after a replacement and after a rewrite.
        {{"de", ""}, "Er sagte \"\bx und 'Hallo'\b ok", "Er sagte \"x und ’Hallo' ok"},
    };
    for (const bool bytes : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed + (bytes ? " (count read as bytes)" : ""));
            Engine engine(c.layout);
            engine.client.client = "gnome-shell";
            engine.client.appliesLastOfEach = true;
            engine.client.typesForwardedByKeycode = true;
            engine.client.readsDeletionsAsBytes = bytes;
            for (const char32_t ch : Engine::toUtf32(c.typed)) {
                const size_t commits = engine.client.commits.size();
                const size_t deletions = engine.client.deletions.size();
                engine.press(ch == U'\b' ? XKB_KEY_BackSpace : xkb_utf32_to_keysym(ch));
                EXPECT_LE(engine.client.commits.size(), commits + 1);
                EXPECT_LE(engine.client.deletions.size(), deletions + 1);
            }
            EXPECT_EQ(engine.text(), c.expected);
            EXPECT_EQ(engine.tap.buffer().text(), c.expected);
        }
}

// GTK 4 types a forwarded key by its keycode, which a character the engine forwards lacks:
// without surrounding text the engine commits a replacement, and leaves a take-back it could
// only half post (the Backspace, not the quote) to the user's own Backspace.
TEST(InputMethod, AnEditTheClientCouldNotTypeIsNotTakenAsTyped) {
    Engine engine;
    engine.client.offersSurroundingText = false;
    engine.client.typesForwardedByKeycode = true;
    engine.type("Er sagte \"");
    EXPECT_EQ(engine.text(), "Er sagte „");
    EXPECT_EQ(engine.client.commits.back(), "„");
    EXPECT_FALSE(engine.press(XKB_KEY_BackSpace));
    EXPECT_EQ(engine.text(), "Er sagte ");
    EXPECT_EQ(engine.tap.buffer().text(), "Er sagte ");
    EXPECT_TRUE(engine.client.forwarded.empty());
    // A character alone is not reported as typed either.
    engine.focus.nextKey();
    EXPECT_FALSE(engine.injector.typeCharacter("„"));
    EXPECT_TRUE(engine.client.forwarded.empty());
}

// The key tap deletes user-perceived characters; the client counts code points.
TEST(InputMethod, DeletionsCountCodePointsOfWholeCharacters) {
    Engine engine;
    engine.client.field.setText("a’é"); // a decomposed é after an apostrophe
    engine.focus.nextKey();
    EXPECT_TRUE(engine.injector.pressBackspace());
    EXPECT_TRUE(engine.injector.pressBackspace());
    EXPECT_EQ(engine.client.deletions, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(engine.text(), "a");
}

TEST(InputMethod, FieldPurposes) {
    struct Case {
        InputPurpose purpose;
        std::string expected; // after typing the sentence
        bool reported;
        std::optional<CodeSignal> signal;
    };
    const Case cases[] = {
        {InputPurpose::freeForm, "Er sagte „ja“", true, std::nullopt},
        {InputPurpose::password, "Er sagte \"ja\"", false, std::nullopt},
        {InputPurpose::pin, "Er sagte \"ja\"", false, std::nullopt},
        {InputPurpose::terminal, "Er sagte \"ja\"", true, CodeSignal::terminal},
        {InputPurpose::url, "Er sagte \"ja\"", true, CodeSignal::url},
        {InputPurpose::email, "Er sagte \"ja\"", true, CodeSignal::url},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.purpose));
        Engine engine;
        engine.client.fieldPurpose = c.purpose;
        engine.type("Er sagte \"ja\"");
        EXPECT_EQ(engine.text(), c.expected);
        EXPECT_EQ(!engine.reports.empty(), c.reported);
        if (c.signal) {
            ASSERT_FALSE(engine.reports.empty());
            const auto& signals = engine.reports.back().codeSignals;
            EXPECT_NE(std::find(signals.begin(), signals.end(), *c.signal), signals.end());
        }
        if (!c.reported) { // a secret field is not even read
            EXPECT_TRUE(engine.tap.buffer().text().empty());
        }
    }
}

TEST(InputMethod, DeadKeysAreComposedByTheEngine) {
    struct Case {
        std::vector<uint32_t> keys;
        std::string expected;
    };
    const Case cases[] = {
        // us(intl): the quote keys are dead; with Space they make the quote, decided on.
        {{XKB_KEY_h, XKB_KEY_e, XKB_KEY_space, XKB_KEY_dead_diaeresis, XKB_KEY_space}, "he “"},
        {{XKB_KEY_dead_acute, XKB_KEY_e}, "é"},
        {{XKB_KEY_dead_diaeresis, XKB_KEY_u}, "ü"},
        // A key that completes nothing keeps its own text; the dead key is gone.
        {{XKB_KEY_dead_acute, XKB_KEY_q}, "q"},
        // Return ends a pending sequence without typing it.
        {{XKB_KEY_dead_acute, XKB_KEY_BackSpace, XKB_KEY_a}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Engine engine({"us", "intl"});
        for (uint32_t key : c.keys)
            engine.press(key);
        EXPECT_EQ(engine.text(), c.expected);
    }
    // The dead key itself types nothing and is kept from the client.
    Engine engine({"us", "intl"});
    EXPECT_TRUE(engine.press(XKB_KEY_dead_acute));
    EXPECT_EQ(engine.text(), "");

    // A dead key another program typed on a spare keycode, which the layout leaves empty:
    // the client's keysym counts.
    Engine spare({"us", "intl"});
    constexpr uint32_t spareKeycode = 200;
    EXPECT_TRUE(spare.keys.processKey(XKB_KEY_dead_acute, spareKeycode, 0));
    spare.keys.processKey(XKB_KEY_dead_acute, spareKeycode, KeyState::release);
    spare.press(XKB_KEY_e);
    EXPECT_EQ(spare.text(), "é");
}

TEST(InputMethod, FocusChangesAndResetsForgetTheTypingRun) {
    Engine engine;
    engine.type("Er sagte ");
    engine.keys.clientReset(); // a click in the field
    EXPECT_TRUE(engine.tap.buffer().text().empty());
    engine.type("Er sagte ");
    FakeInputContext other;
    engine.focus.focusIn(other);
    engine.keys.caretMoved();
    EXPECT_TRUE(engine.tap.buffer().text().empty());
    // The old context losing its focus later takes nothing from the new one.
    engine.focus.focusOut(engine.client);
    EXPECT_TRUE(engine.focus.handlesFocus());
    engine.focus.focusOut(other);
    EXPECT_FALSE(engine.focus.handlesFocus());
    // Without a focused field a key passes and nothing is typed.
    EXPECT_FALSE(engine.injector.typeCharacter("x"));
    EXPECT_EQ(engine.accessibility.focusedElement(0, {}), nullptr);
}

TEST(InputMethod, EngineNamesAndLayouts) {
    struct Case {
        std::string name;
        std::optional<LayoutName> layout;
    };
    const Case cases[] = {
        {"tavelle:de", LayoutName{"de", ""}},
        {"tavelle:us:intl", LayoutName{"us", "intl"}},
        {"tavelle:de:nodeadkeys", LayoutName{"de", "nodeadkeys"}},
        {"xkb:de::ger", std::nullopt},
        {"tavelle:", std::nullopt},
        {"tavelle:de:", std::nullopt},
        {"tavelle:../x", std::nullopt},
        {"tavelle:de:a:b", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputMethodEngines::layoutOf(c.name), c.layout);
        if (c.layout) {
            EXPECT_EQ(InputMethodEngines::nameOf(*c.layout), c.name);
        }
    }
}

TEST(InputMethod, ApplicationFromTheClientName) {
    struct Case {
        std::string client;
        std::string program;
    };
    const Case cases[] = {
        {"gtk3-im:gedit", "gedit"},
        {"gtk4-im:gnome-text-editor", "gnome-text-editor"},
        {"xim", ""},
        {"", ""},
        {"gtk3-im:bad\nname", "badname"},
        {"gtk3-im:" + std::string(100, 'x'), std::string(64, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(InputMethodAppLookup::programOf(c.client), c.program);
    }
    // A known process wins over the client's word.
    Engine engine;
    engine.platform.apps.apps[77] = AppInfo{"org.gnome.gedit", "Text Editor"};
    EXPECT_EQ(engine.apps.appFor(77), (AppInfo{"org.gnome.gedit", "Text Editor"}));
    EXPECT_EQ(engine.apps.appFor(0), (AppInfo{std::nullopt, "gedit"}));
}

// On Wayland the client's program name leads to a process of it, and so to its application.
TEST(InputMethod, AProcessOfTheProgramTheClientNames) {
    FakeProcessTable table;
    table.add({10, 1, 10, "gedit"}, 100, "/usr/bin/gedit");
    table.add({11, 1, 11, "gedit"}, 300, "/usr/bin/gedit"); // a newer window of it
    table.add({12, 1, 12, "gnome-text-edit"}, 100, "/usr/bin/gnome-text-editor");
    table.add({13, 1, 13, "gnome-text-edit"}, 200, "/usr/bin/gnome-text-editing");
    table.commandLines[13] = {"gnome-text-editing"};
    table.add({14, 1, 14, "entry.py"}, 100, "/usr/bin/python3.11"); // a script
    table.add({15, 1, 15, "geditor"}, 900, "/usr/bin/geditor");
    struct Case {
        std::string program;
        int32_t pid;
    };
    const Case cases[] = {
        {"gedit", 11}, {"gnome-text-editor", 12}, {"entry.py", 14}, {"firefox", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(InputMethodAppLookup::processOf(c.program, table), c.pid);
    }
    table.tableReadable = false;
    EXPECT_EQ(InputMethodAppLookup::processOf("gedit", table), 0);
}

// Started again, Tavelle chooses again the engine the daemon, the desktop or its own memory
// still shows as chosen, in that order, and nothing else.
TEST(InputMethod, TheEngineChosenAgainAfterARestart) {
    const std::vector<std::string> served{"tavelle:de", "tavelle:us:intl"};
    const std::optional<std::string_view> noGnome;
    struct Case {
        const char* daemon;
        std::optional<std::string_view> session;
        const char* remembered;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"tavelle:de", noGnome, "", "tavelle:de"},
        {"tavelle:us:intl", "tavelle:de", "tavelle:de", "tavelle:us:intl"},
        {"", "tavelle:de", "", "tavelle:de"},
        {"xkb:us::eng", "tavelle:de", "tavelle:de", std::nullopt}, // the user chose another since
        {"xkb:us::eng", noGnome, "tavelle:de", std::nullopt},
        {"", "xkb:de::ger", "", std::nullopt},
        // GNOME's list is what its panel shows: it outranks the memory, either way.
        {"", "", "tavelle:de", std::nullopt}, // a plain layout is GNOME's current source
        {"", "tavelle:us:intl", "tavelle:de", "tavelle:us:intl"},
        // Without GNOME's sources (sway, KDE) the memory speaks.
        {"", noGnome, "tavelle:us:intl", "tavelle:us:intl"},
        {"tavelle:fr", noGnome, "tavelle:de", "tavelle:de"}, // the daemon's is served no more
        {"", noGnome, "tavelle:fr", std::nullopt},           // not served
        {"", noGnome, "xkb:de::ger", std::nullopt},          // a stored name not Tavelle's
        {"", noGnome, "tavelle:de\nx", std::nullopt},
        {"tavelle:fr", "", "", std::nullopt},
        {"tavelle:", "", "", std::nullopt},
        {"", "", "", std::nullopt},
        {"", noGnome, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.daemon) + " / " + std::string(c.session.value_or("(none)")) +
                     " / " + c.remembered);
        EXPECT_EQ(InputMethodEngines::toChooseAgain(c.daemon, c.session, c.remembered, served),
                  c.chosen);
    }
}

// Tavelle remembers the user's choice of one of its engines and forgets it when the user
// chooses another's; a signal without a name changes nothing.
TEST(InputMethod, TheEngineRememberedForTheNextStart) {
    const std::vector<std::string> served{"tavelle:de", "tavelle:us:intl"};
    struct Case {
        const char* chosen;
        std::optional<std::string> remember;
    };
    const Case cases[] = {
        {"tavelle:de", "tavelle:de"},
        {"tavelle:us:intl", "tavelle:us:intl"},
        {"xkb:de::ger", ""},
        {"tavelle:fr", ""},
        {"tavelle:", ""},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(InputMethodEngines::toRemember(c.chosen, served), c.remember);
    }
}

// On Wayland the session's sources are asked in order (the compositor, then the accessibility
// bus); a process that has exited does not count; the client's program name comes last.
TEST(InputMethod, TheFrontProcessFromWhatTheSessionTells) {
    FakeProcessTable table;
    table.add({20, 1, 20, "qt_entry"}, 100);
    table.add({21, 1, 21, "gedit"}, 100, "/usr/bin/gedit");
    table.add({22, 1, 22, "zenity"}, 100);
    struct Case {
        const char* name;
        int32_t compositor;
        int32_t accessibility;
        const char* client;
        int32_t pid;
    };
    const Case cases[] = {
        {"the compositor tells", 20, 22, "gtk3-im:gedit", 20},
        {"only the accessibility bus tells", 0, 20, "QIBusInputContext", 20},
        {"the accessibility bus before the client's name", 0, 22, "gtk3-im:gedit", 22},
        {"the compositor names an exited process", 99, 20, "", 20},
        {"the accessibility bus names an exited process", 0, 98, "gtk3-im:gedit", 21},
        {"nobody tells but the client", 0, 0, "gtk4-im:gedit", 21},
        {"a client that names only its toolkit", 0, 0, "gtk4-im", 0},
        {"a name no process runs", 0, 0, "gtk3-im:firefox", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InputMethodFrontProcess front(
            {[&] { return c.compositor; }, [&] { return c.accessibility; }}, table);
        EXPECT_EQ(front.find(c.client), c.pid);
    }
    const InputMethodFrontProcess none({}, table);
    EXPECT_EQ(none.find("gtk3-im:zenity"), 22);
}

// On X11 both key paths see a key; the X11 one leaves it alone while the engine has the field.
TEST(InputMethod, TheX11PathStandsAsideWhileTheEngineHasTheField) {
    FakePlatform platform;
    bool engineHasField = true;
    YieldingKeySource yielding(platform.keys, [&] { return engineHasField; });
    int decisions = 0;
    struct Counting final : EditDecider {
        int& count;
        explicit Counting(int& c) : count(c) {}
        Answer decide(std::string_view, std::string_view, int32_t) override {
            ++count;
            return FollowUp::Rewrite{0, "„"};
        }
        bool keepsDebugLog() const override { return false; }
    } decider(decisions);
    KeyTap tap(decider, yielding, platform.injector, DeadKeys(nullptr, nullptr));
    ASSERT_TRUE(tap.start());
    platform.type("ab\"");
    EXPECT_EQ(platform.field.text(), "ab\"");
    EXPECT_EQ(decisions, 0);
    EXPECT_TRUE(tap.buffer().text().empty());
    engineHasField = false;
    platform.type("c\"");
    EXPECT_EQ(platform.field.text(), "ab\"c„");
    EXPECT_EQ(decisions, 1);

    // A focus move the platform reports reaches the tap through the standing-aside source.
    platform.type("de");
    ASSERT_FALSE(tap.buffer().empty());
    platform.keys.focusChanged(true);
    EXPECT_TRUE(tap.buffer().empty());
    EXPECT_TRUE(tap.isInSecureField());
}
