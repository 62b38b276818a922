#include "typing/QuoteDecider.h"

#include "core/Unicode.h"
#include "platform/fake/FakePlatform.h"
#include "recognizer/NgramRecognizer.h"
#include "tests/typing/WordRecognizer.h"

#include <cinttypes>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace tavelle;
using tavelle::testing::WordRecognizer;

namespace {

// Fixture with one known application and a field that already holds nine characters of German
// text. Tests that need another field text, role or rule change it before calling decide().
struct Decider {
    Decider() {
        platform.apps.apps[platform.pid] = AppInfo{"org.example.Notes", "Sample Notes"};
        platform.field.setText("Er sagte ");
    }
    void setDebugLog(bool on) {
        // Starts from default settings, so calling this also resets whatever other settings a test
        // made earlier.
        DetectionSettings settings;
        settings.keepsDebugLog = on;
        decider.resolver().setSettings(settings);
    }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& line : platform.log.lines)
            lines.push_back(line.category + ": " + line.text);
        return lines;
    }

    FakePlatform platform;
    std::vector<DecisionReport> reports;
    // Must come after platform and reports, since its initialiser uses the first and its callback
    // fills the second.
    QuoteDecider decider{platform.deciderPlatform(),
                         std::make_shared<LanguageDetector>(std::make_unique<WordRecognizer>()),
                         [this](const DecisionReport& report) { reports.push_back(report); }};
};

} // namespace

TEST(QuoteDecider, ReplacesFromTheFieldsText) {
    Decider d;
    d.setDebugLog(true);
    const auto edit = d.decider.decide("\"", "sagte ", d.platform.pid);
    EXPECT_EQ(edit, (FollowUp::Rewrite{0, "„"}));
    ASSERT_EQ(d.reports.size(), 1u);
    const DecisionReport& report = d.reports[0];
    EXPECT_EQ(report.appName, "Sample Notes");
    EXPECT_EQ(report.desktopID, "org.example.Notes");
    EXPECT_EQ(report.fieldRole, "text");
    EXPECT_EQ(report.rule, Decision::Rule::curly);
    EXPECT_EQ(report.language, QuoteLanguage::german);
    EXPECT_EQ(report.languageSource, "detected");
    EXPECT_EQ(report.textSource, TextSource::accessibility);
    EXPECT_EQ(report.characters, 9);
    EXPECT_EQ(report.field, (FieldFacts{9, 9, false}));
    EXPECT_EQ(d.logLines(), std::vector<std::string>{
                                "Decision: Sample Notes text: curly de from detected, signals [], "
                                "text accessibility 9 chars, typed double"});
}

TEST(QuoteDecider, RuleOffReadsNothingAndKeepsTheKey) {
    for (const QuoteMode mode : {QuoteMode::off, QuoteMode::alwaysStraight}) {
        SCOPED_TRACE(rawValue(mode));
        Decider d;
        d.decider.setRules({{"org.example.Notes", AppRule{mode, std::nullopt, false}}});
        EXPECT_EQ(d.decider.decide("'", "Er sagte", d.platform.pid), std::nullopt);
        // The rule is settled before anything is read: neither the accessibility tree nor the
        // process table is touched for an application that is switched off.
        EXPECT_TRUE(d.platform.accessibility.calls.empty());
        EXPECT_EQ(d.platform.processes.tableReads, 0);
        ASSERT_EQ(d.reports.size(), 1u);
        const DecisionReport& report = d.reports[0];
        EXPECT_EQ(report.rule, mode == QuoteMode::off ? Decision::Rule::appOff
                                                      : Decision::Rule::appAlwaysStraight);
        EXPECT_EQ(report.language, std::nullopt);
        EXPECT_EQ(report.textSource, TextSource::typed);
        // Eight is the length of the typed "Er sagte". The field holds nine characters with its
        // trailing space, so a 9 here would mean it had been read.
        EXPECT_EQ(report.characters, 8);
        EXPECT_EQ(report.fieldRole, std::nullopt);
        EXPECT_EQ(report.field, std::nullopt);
        EXPECT_FALSE(report.languageSource.empty());
    }
}

TEST(QuoteDecider, APasswordFieldMakesNoReportAndNoLogLine) {
    Decider d;
    // Logging is switched on so that the empty log at the end proves the line was withheld, not
    // merely disabled.
    d.setDebugLog(true);
    d.platform.accessibility.role = ElementRole{"password text", std::nullopt, true, false};
    // The key passes, and the tap is told why: a password field, not a quote left alone.
    EXPECT_EQ(d.decider.decide("\"", "geheim", d.platform.pid), EditDecider::Answer::secureField());
    // A default Answer also lets the key pass, so the two must compare unequal for the caller to
    // tell a password field from an ordinary refusal.
    EXPECT_NE(d.decider.decide("\"", "geheim", d.platform.pid), EditDecider::Answer());
    EXPECT_TRUE(d.reports.empty());
    EXPECT_TRUE(d.platform.log.lines.empty());
}

TEST(QuoteDecider, AnUnreadableFieldFallsBackOnTheTypedText) {
    Decider d;
    d.platform.accessibility.hasFocus = false;
    d.platform.apps.apps[d.platform.pid].name = "Er sagte"; // names the window without a field
    // With no focused element, the typed text alone has to show that the language is German. This
    // call also stores the language that the second decision relies on, so the order of the two
    // matters.
    EXPECT_EQ(d.decider.decide("\"", "Er sagte ", d.platform.pid), (FollowUp::Rewrite{0, "„"}));
    const DecisionReport& report = d.reports.at(0);
    EXPECT_EQ(report.textSource, TextSource::typed);
    EXPECT_EQ(report.fieldRole, std::nullopt);
    EXPECT_EQ(report.field, std::nullopt);
    EXPECT_TRUE(report.codeSignals.empty());

    // The window's language is remembered under the application's name: a text too short
    // to judge comes out German.
    EXPECT_EQ(d.decider.decide("\"", "x ", d.platform.pid), (FollowUp::Rewrite{0, "„"}));
    EXPECT_EQ(d.reports.at(1).languageSource, "sticky");
}

TEST(QuoteDecider, TypedTextWinsWhenTheFieldDisagrees) {
    Decider d;
    d.platform.field.setText("something else entirely");
    d.decider.decide("\"", "Er sagte ", d.platform.pid);
    EXPECT_EQ(d.reports.at(0).textSource, TextSource::typedOverAccessibility);
    // Nine is the length of the typed text; the field's text has 23 characters.
    EXPECT_EQ(d.reports.at(0).characters, 9);
}

TEST(QuoteDecider, ALaggingFieldsCharacterAfterIsNotUsed) {
    // The field still shows the caret inside "don|t" from earlier; the user has typed on.
    Decider lagging;
    lagging.platform.field.setText("so I said dont");
    lagging.platform.field.moveCaret(13);
    // The "’hello" before the caret is six characters, counted as characters and not bytes. It is
    // replaced as a whole, which turns the earlier apostrophe into an opening quote and adds the
    // closing one.
    EXPECT_EQ(lagging.decider.decide("'", "He said ’hello", lagging.platform.pid),
              (FollowUp::Rewrite{6, "‘hello’"}));
    // When the field agrees, its character after the caret counts: inside a word.
    Decider agreeing;
    agreeing.platform.field.setText("He said dont");
    agreeing.platform.field.moveCaret(11);
    EXPECT_EQ(agreeing.decider.decide("'", "He said don", agreeing.platform.pid),
              (FollowUp::Rewrite{0, "’"}));
}

TEST(QuoteDecider, SearchFieldsAndTerminalsCountAsCode) {
    Decider search;
    search.platform.accessibility.role = ElementRole{"entry", "searchbox", false, true};
    search.platform.field.setText("find ");
    // Code keeps straight quotes, so there is no edit and the key passes as typed.
    EXPECT_EQ(search.decider.decide("\"", "find ", search.platform.pid), std::nullopt);
    EXPECT_EQ(search.reports.at(0).rule, Decision::Rule::code);
    EXPECT_EQ(search.reports.at(0).codeSignals, std::vector<CodeSignal>{CodeSignal::searchField});
    // The reported role joins the element's two role strings with a space.
    EXPECT_EQ(search.reports.at(0).fieldRole, "entry searchbox");
}

TEST(QuoteDecider, TheFocusedElementDecidesTerminalsWhereItsRoleIsKnown) {
    // An editor with a terminal panel runs shells, as a terminal emulator does: only the
    // panel is a terminal. Without a role (or no element at all) the process test decides.
    const ElementRole editor{"text", std::nullopt, false, false, false};
    const ElementRole panel{"terminal", std::nullopt, false, false, true};
    // The rows cross two sources of evidence, the role of the focused element and the shells under
    // the process. A role that can be read wins either way: the editor is no terminal despite its
    // shells, and the panel is one without any.
    struct Case {
        const char* what;
        bool runsShells;
        std::optional<ElementRole> role; // nullopt: the role cannot be read
        bool readable = true;            // the element answers at all
        bool isTerminal;
    } cases[] = {
        {"the editor of an editor with a terminal panel", true, editor, true, false},
        {"the terminal panel", true, panel, true, true},
        {"a terminal screen in a process without shells", false, panel, true, true},
        {"a terminal whose role cannot be read", true, std::nullopt, true, true},
        {"a terminal without accessibility", true, std::nullopt, false, true},
        {"an editor without accessibility", false, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        Decider d;
        const int32_t pid = d.platform.pid;
        // Both parts of the process evidence are set up: the application is entered as holding a
        // pty master, and a bash process is added to the table.
        if (c.runsShells) {
            d.platform.processes.ptyMasters.insert(pid);
            d.platform.processes.add({pid + 1, pid, pid + 1, "bash", true});
        }
        if (c.role)
            d.platform.accessibility.role = *c.role;
        else
            d.platform.accessibility.failing.insert("role");
        // Failing here means no element is found at all, so a role set above is never reached.
        if (!c.readable)
            d.platform.accessibility.failing.insert("focusedElement");
        d.platform.field.setText("He said ");
        d.decider.decide("\"", "He said ", pid);
        const auto& signals = d.reports.at(0).codeSignals;
        // Looks for the one signal instead of comparing the whole list, since other signals do not
        // matter here.
        EXPECT_EQ(std::ranges::find(signals, CodeSignal::terminal) != signals.end(), c.isTerminal)
            << c.what;
    }
}

TEST(QuoteDecider, RulesMatchDesktopIdsExactly) {
    Decider d;
    d.decider.setRules({{"org.example.notes", AppRule{QuoteMode::off, std::nullopt, false}}});
    EXPECT_EQ(d.decider.decide("\"", "Er sagte ", d.platform.pid), (FollowUp::Rewrite{0, "„"}));
    EXPECT_EQ(d.reports.at(0).rule, Decision::Rule::curly);

    // A process without an application has no desktop id and the default rule. (The
    // pid is reused by a new process, or the cached application would answer.)
    d.platform.apps.apps.clear();
    d.platform.processes.startTimes[d.platform.pid] += 1;
    d.decider.decide("\"", "Er sagte ", d.platform.pid);
    EXPECT_EQ(d.reports.at(1).appName, "pid 4242");
    EXPECT_EQ(d.reports.at(1).desktopID, std::nullopt);
}

TEST(QuoteDecider, ReturnsRewritesAndReportsLockedLanguagesByTheResolversSource) {
    Decider d;
    d.platform.field.setText("Er sagte ’Hallo");
    const auto edit = d.decider.decide("'", "Er sagte ’Hallo", d.platform.pid);
    // The apostrophe and the word after it make six characters. Both ends of the pair come out in
    // German style, not just the new quote.
    EXPECT_EQ(edit, (FollowUp::Rewrite{6, "‚Hallo‘"}));

    Decider locked;
    locked.decider.setRules(
        {{"org.example.Notes", AppRule{QuoteMode::automatic, QuoteLanguage::english, true}}});
    // The text before the caret is German, yet the quote is English because the rule names that
    // language.
    EXPECT_EQ(locked.decider.decide("\"", "Er sagte ", locked.platform.pid),
              (FollowUp::Rewrite{0, "“"}));
    EXPECT_EQ(locked.reports.at(0).language, QuoteLanguage::english);
    // The source still reads "detected", so this field alone does not tell that a rule chose the
    // language.
    EXPECT_EQ(locked.reports.at(0).languageSource, "detected");
}

TEST(QuoteDecider, KeyboardLanguageAndPreferredLanguagesFeedTheFallbacks) {
    Decider d;
    // An empty field leaves no words to detect a language from, so a fallback has to answer.
    d.platform.field.setText("");
    d.platform.preferredLanguages = {"fr-FR", "de-DE"};
    d.decider.decide("\"", "", d.platform.pid);
    // French comes first in the list but is passed over, and the German entry after it is used.
    EXPECT_EQ(d.reports.at(0).language, QuoteLanguage::german);
    EXPECT_EQ(d.reports.at(0).languageSource, "systemLanguage");

    Decider k;
    k.platform.field.setText("");
    // Emptied so that the keyboard's language is the one left to answer.
    k.platform.preferredLanguages = {};
    k.platform.keyboardLanguage = QuoteLanguage::german;
    k.decider.decide("\"", "", k.platform.pid);
    EXPECT_EQ(k.reports.at(0).languageSource, "keyboardLayout");
    EXPECT_EQ(k.reports.at(0).language, QuoteLanguage::german);
}

// The decider's one-walk choice agrees with the text choice and the common ending.
TEST(QuoteDecider, ChoosesTheTextAsTheTextChoiceDoes) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // The pieces take from one to four bytes each, so an ending counted in bytes would not match
    // one counted in characters. The byte \xff is never valid in UTF-8, which is why the expected
    // text is sanitized before the comparison.
    const char* const pieces[] = {"a",    "b", " ", "e\xCC\x81", "\xC3\xA9", "\xF0\x9F\x91\x8D",
                                  "\xff", "’"};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), length(0, 30);
    auto text = [&] {
        std::string t;
        for (size_t n = length(random); n > 0; --n)
            t += pieces[pick(random)];
        return t;
    };
    for (int i = 0; i < 3000; ++i) {
        const std::string tail = text();
        // Both texts get the same tail after independent beginnings, so they often agree at the
        // end. A tail of length zero covers texts that may share nothing.
        const std::string accessibility = text() + tail, typed = text() + tail;
        // Each typed text is tried with a readable field and again with none.
        for (const auto& field :
             {std::optional<std::string>(accessibility), std::optional<std::string>()}) {
            const auto view = field ? std::optional<std::string_view>(*field) : std::nullopt;
            const auto expected = TextChoice::choose(view, typed);
            const auto chosen = QuoteDecider::chooseText(view, typed);
            ASSERT_EQ(chosen.text.text(), unicode::sanitized(expected.text))
                << accessibility << " | " << typed;
            ASSERT_EQ(chosen.source, expected.source);
            // The decider finds this length in the same walk that picks the text; here it is
            // checked against the separate function.
            ASSERT_EQ(chosen.rewritable, TextChoice::commonEndingLength(expected.text, typed));
        }
    }
}

TEST(QuoteDecider, TheLogLineFollowsItsFormat) {
    DecisionReport report;
    report.appName = "Sample Notes";
    report.languageSource = "detected";
    report.textSource = TextSource::accessibility;
    report.characters = 42;
    Decision decision;
    decision.rule = Decision::Rule::curly;
    decision.language = QuoteLanguage::german;
    CursorContext context;
    context.role = "text";
    EXPECT_EQ(QuoteDecider::logLine(report, decision, context, "\""),
              "Sample Notes text: curly de from detected, signals [], text accessibility 42 "
              "chars, typed double");

    decision.rule = Decision::Rule::code;
    decision.language.reset();
    decision.codeSignals = {CodeSignal::terminal, CodeSignal::codeDensity};
    report.textSource = TextSource::typed;
    EXPECT_EQ(QuoteDecider::logLine(report, decision, std::nullopt, "'"),
              "Sample Notes -: code straight from detected, signals [terminal,codeDensity], text "
              "typed 42 chars, typed single");
}

namespace {

// Whether the bytes are anywhere in the heap of the main thread's allocations: what a look at
// the process's memory would find, freed blocks included.
bool heapHolds(std::string_view bytes) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    uintptr_t start = 0, end = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps))
        if (std::string_view(line).find("[heap]") != std::string_view::npos &&
            std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2)
            break;
    std::fclose(maps);
    if (end <= start)
        return false;
    return std::string_view(reinterpret_cast<const char*>(start), end - start).find(bytes) !=
           std::string_view::npos;
}

} // namespace

TEST(QuoteDecider, NothingTypedStaysInMemoryPastTheDecision) {
    // A word made at run time, so that no constant holds it; decided from the typed text alone
    // (no field is read for these processes) by the real recognizer.
    char word[] = "Qbttxpsuwfshf"; // short enough to stay on the stack
    for (char* c = word; *c; ++c)
        *c = char(*c - 1);
    Decider d;
    QuoteDecider decider{d.platform.deciderPlatform(), makeLanguageDetector(), nullptr};
    const int32_t editor = d.platform.pid + 1, browser = d.platform.pid + 2;
    WipedString typed = "Sie sagte ganz leise ";
    typed += word;
    typed += " und ";
    // The opening quote typed after it is remembered for its typing run, with the word.
    EXPECT_EQ(decider.decide("\"", typed, editor), (FollowUp::Rewrite{0, "„"}));
    wipeString(typed);
    EXPECT_TRUE(heapHolds(word)) << "the opening quote's run is remembered";
    // A quote in another application: nothing of the first one is kept.
    decider.decide("'", "it", browser);
    EXPECT_FALSE(heapHolds(word)) << "a copy of the typed text was left behind";

    // The end of a typing run lets go of it too.
    typed = "Sie sagte ganz leise ";
    typed += word;
    typed += " und ";
    decider.decide("\"", typed, editor);
    wipeString(typed);
    decider.forgetTyped();
    EXPECT_FALSE(heapHolds(word)) << "a copy of the typed text was left behind";
}

TEST(QuoteDecider, AFieldThatCannotBeReadKeepsQuotesInTheRunsFirstWord) {
    // No field answers for this process: the decision rests on the typed text, and a password
    // is one word.
    struct Case {
        const char* typed;
        const char* quote;
        std::optional<FollowUp::Rewrite> edit;
    };
    const Case cases[] = {
        {"geheim", "'", std::nullopt},           // a password's quote keeps its character
        {"pa55\"w", "\"", std::nullopt},         // also the second one
        {"it", "'", std::nullopt},               // the cost: a first word's apostrophe
        {"", "\"", FollowUp::Rewrite{0, "“"}},   // an opening quote at the start
        {"“It", "'", FollowUp::Rewrite{0, "’"}}, // inside a quotation Tavelle opened
        {"She said it", "'", FollowUp::Rewrite{0, "’"}},
    };
    for (const Case& c : cases) {
        Decider d;
        const auto answer = d.decider.decide(c.quote, c.typed, d.platform.pid + 1);
        EXPECT_EQ(answer.edit, c.edit) << c.typed;
        EXPECT_FALSE(answer.isSecureField) << c.typed; // nothing says it is one
        ASSERT_EQ(d.reports.size(), 1u);
        EXPECT_EQ(d.reports[0].rule == Decision::Rule::secureInput, !c.edit) << c.typed;
    }
    // A field that is read is judged by its text, and an app's own rule stands.
    Decider read;
    read.platform.field.setText("it");
    EXPECT_EQ(read.decider.decide("'", "it", read.platform.pid), (FollowUp::Rewrite{0, "’"}));
    Decider curly;
    curly.decider.setRules(
        {{"org.example.Other", AppRule{QuoteMode::alwaysCurly, std::nullopt, false}}});
    curly.platform.apps.apps[curly.platform.pid + 1] = AppInfo{"org.example.Other", "Other"};
    EXPECT_EQ(curly.decider.decide("'", "geheim", curly.platform.pid + 1),
              (FollowUp::Rewrite{0, "’"}));
}

// Without languages of their own the user writes in the system's and in German and English:
// a French system types French quotes where the text says nothing.
TEST(QuoteDecider, TheSystemsLanguagesJoinTheUsersLanguages) {
    Decider d;
    d.platform.field.setText("");
    d.platform.preferredLanguages = {"fr-CH", "en-US"};
    d.decider.setSettings(DetectionSettings());
    EXPECT_EQ(d.decider.resolver().languages(),
              (std::vector{QuoteLanguage::french, QuoteLanguage::english, QuoteLanguage::german}));
    EXPECT_EQ(d.decider.decide("\"", "", d.platform.pid), (FollowUp::Rewrite{0, "«"}));
    EXPECT_EQ(d.reports.at(0).language, QuoteLanguage::french);
    EXPECT_EQ(d.reports.at(0).languageSource, "systemLanguage");

    DetectionSettings own;
    own.languages = {"fr", "en"};
    d.decider.setSettings(own);
    EXPECT_EQ(d.decider.decide("\"", "", d.platform.pid), (FollowUp::Rewrite{0, "«\u202F"}));
}
