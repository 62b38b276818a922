// The closing quote of a pair whose opening was given a fallback language rewrites the pair
// into the language the quoted words make clear.
#include "recognizer/NgramRecognizer.h"
#include "tests/typing/Pipeline.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace tavelle;
using tavelle::testing::Pipeline;

namespace {

struct Case {
    const char* name;
    const char* system;  // the preferred language
    const char* already; // in the field before typing starts
    const char* typed;
    const char* expected;
    // The language the opening mark had before the closing quote changed it; nullopt where the
    // opening must stay as it is.
    std::optional<QuoteLanguage> rewrittenFrom;
};

} // namespace

// In the first row the field is empty, so the opening quote has no text to go by and takes „ from
// the German system. At the closing quote the words read as English, the pair becomes “ and ”, and
// the report names german as the language left behind. Rows with none change the conditions: the
// words stay unclear, the text before the quote already settled the language, or the opening did
// not come from a straight quote typed in this run.
TEST(OpeningQuote, IsRewrittenOnlyWhenItWasAFallbackAndTheQuotedWordsSayOtherwise) {
    const std::optional<QuoteLanguage> none;
    const Case cases[] = {
        {"English words on a German system", "de-DE", "", "\"the cat said hello\"",
         "“the cat said hello”", QuoteLanguage::german},
        {"German words on an English system", "en-US", "", "\"das ist nicht wahr\"",
         "„das ist nicht wahr“", QuoteLanguage::english},
        {"a word before that leans to the recognised language", "de-DE", "",
         "He \"the cat said it\"", "He “the cat said it”", QuoteLanguage::german},
        {"quoted words that stay unclear", "de-DE", "", "\"Color Picker\"", "„Color Picker“", none},
        {"a confident opening", "en-US", "", "Der Hund sagte \"the cat is not here, he said\"",
         "Der Hund sagte „the cat is not here, he said“", none},
        {"a word before that leans to the opening's language", "de-DE", "",
         "Die \"the cat said it\"", "Die „the cat said it“", none},
        {"an opening the field held before typing", "de-DE", "„the cat said hello", "\"",
         "„the cat said hello“", none},
        {"an opening before the typed text", "de-DE", "„the cat ", "said hello\"",
         "„the cat said hello“", none},
        {"an opening the user typed through the layout", "de-DE", "", "„the cat said hello\"",
         "„the cat said hello“", none},
        {"quotes inside the pair", "de-DE", "", "\"the cat said 'hi' to it\"",
         "„the cat said ‘hi’ to it“", none},
        {"single quotes: the pairing rewrite takes the language now", "de-DE", "",
         "'the cat said hello'", "‘the cat said hello’", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pipeline pipeline;
        pipeline.platform.preferredLanguages = {c.system};
        // Text set here bypasses the keys, so the tap has not seen it typed. That separates an
        // opening the field already held from one made during the run.
        pipeline.platform.field.setText(c.already);
        pipeline.platform.type(c.typed);
        EXPECT_EQ(pipeline.text(), c.expected);
        // Each typed string ends in its closing quote, so the last report belongs to that quote.
        // The check has to stop the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(pipeline.reports.empty());
        const DecisionReport& last = pipeline.reports.back();
        EXPECT_EQ(last.openingRewrittenFrom, c.rewrittenFrom);
        if (c.rewrittenFrom) {
            // A rewrite has to end in a different language, and that language must come from the
            // text; another fallback would be no reason to change the opening.
            EXPECT_NE(last.language, c.rewrittenFrom);
            EXPECT_EQ(last.languageSource, "detected");
        }
    }
}

TEST(OpeningQuote, BackspaceAfterTheRewriteRestoresWhatWasThere) {
    Pipeline pipeline;
    pipeline.platform.preferredLanguages = {"de-DE"};
    pipeline.platform.type("\"the cat said hello");
    ASSERT_EQ(pipeline.text(), "„the cat said hello");
    pipeline.platform.type("\"");
    ASSERT_EQ(pipeline.text(), "“the cat said hello”");
    // One BackSpace takes back the whole edit instead of deleting a character: the German opening
    // returns, and the closing quote stays as the straight character that was typed.
    pipeline.press(XKB_KEY_BackSpace);
    EXPECT_EQ(pipeline.text(), "„the cat said hello\"");
    // The tap's buffer has to follow the undo as well. If it kept the rewritten pair it would no
    // longer match the field, and a closing quote leaves the opening alone when the two disagree.
    EXPECT_EQ(pipeline.tap.buffer().text(), "„the cat said hello\"");
}

TEST(OpeningQuote, AFieldThatDisagreesIsNotTouched) {
    Pipeline pipeline;
    pipeline.platform.preferredLanguages = {"de-DE"};
    pipeline.platform.type("\"the cat said hello");
    // The application changed its text behind the key tap's back.
    pipeline.platform.field.setText("„the dog barked at noon");
    // The tap still holds the words about the cat while the field shows the dog, so an edit
    // reaching back to the opening would overwrite text that was not typed here. Only the closing
    // mark is added, in German like the opening.
    pipeline.platform.type("\"");
    EXPECT_EQ(pipeline.text(), "„the dog barked at noon“");
    // This source means that the field was read, but its text was set aside in favour of the typed
    // text.
    EXPECT_EQ(pipeline.reports.back().textSource, TextSource::typedOverAccessibility);
    EXPECT_EQ(pipeline.reports.back().openingRewrittenFrom, std::nullopt);
}

TEST(OpeningQuote, TheDebugLogSaysWhatHappened) {
    Pipeline pipeline;
    pipeline.platform.preferredLanguages = {"de-DE"};
    pipeline.setDebugLog(true);
    pipeline.platform.type("\"the cat said hello\"");
    std::vector<std::string> decisions;
    for (const auto& line : pipeline.platform.log.lines)
        if (line.category == "Decision")
            decisions.push_back(line.text);
    // Two quotes give two Decision lines, the opening's first and the closing's second. The size
    // is asserted because both entries are indexed below.
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_EQ(decisions[0].find("rewritten"), std::string::npos);
    EXPECT_NE(decisions[1].find("curly en from detected"), std::string::npos) << decisions[1];
    // The old language closes the line, so this also fails if anything is logged after it.
    EXPECT_TRUE(decisions[1].ends_with("typed double, opening rewritten from de")) << decisions[1];
}

TEST(OpeningQuote, GermanTextQuotingAnEnglishTitleStaysGerman) {
    for (const char* system : {"de-DE"}) {
        SCOPED_TRACE(system);
        // The detector passed here takes the place of Pipeline's default one, which knows only a
        // few common words. The German around the title has to outweigh the two English words
        // inside the quotes.
        Pipeline pipeline(nullptr, "", makeLanguageDetector());
        pipeline.platform.preferredLanguages = {system};
        pipeline.platform.type("Der Dialog \"Color Picker\" öffnet sich.");
        EXPECT_EQ(pipeline.text(), "Der Dialog „Color Picker“ öffnet sich.");
    }
}

// German, Polish, Hungarian, Romanian and Czech open with the same „: a pair closes in the
// language its opening was typed in, however the quoted words read.
TEST(OpeningQuote, ASharedOpeningMarkClosesInTheLanguageItWasTypedIn) {
    struct Shared {
        const char* typed;
        const char* expected;
    };
    // The closing mark shows which language was kept: „ is closed by ” in Hungarian and Romanian,
    // but by “ in Czech and German. The quoted words are English in each row, so they give no
    // help.
    const Shared cases[] = {
        {"Ha a program befejeződik, majd a programvégrehajtás véget ér. A \"Sub Main\" elemnek",
         "Ha a program befejeződik, majd a programvégrehajtás véget ér. A „Sub Main” elemnek"},
        {"Programul se termină când execuția ajunge la sfârșit. Elementul \"Sub Main\" nu are",
         "Programul se termină când execuția ajunge la sfârșit. Elementul „Sub Main” nu are"},
        {"Program se ukončí, jakmile běh dojde na konec. Prvek \"Sub Main\" nemá",
         "Program se ukončí, jakmile běh dojde na konec. Prvek „Sub Main“ nemá"},
        {"Der Dialog \"Color Picker\" öffnet sich.", "Der Dialog „Color Picker“ öffnet sich."},
    };
    for (const Shared& c : cases) {
        SCOPED_TRACE(c.typed);
        Pipeline pipeline(nullptr, "", makeLanguageDetector());
        // With English as the system language, a fallback would open with “. The „ expected in
        // these rows can therefore only come from the text before the quote.
        pipeline.platform.preferredLanguages = {"en-US"};
        DetectionSettings settings;
        // Hungarian, Romanian and Czech have to be listed, since an empty list stands for the
        // system's language, German and English.
        settings.languages = {"en", "de", "hu", "ro", "cs"};
        pipeline.decider.setSettings(settings);
        pipeline.platform.type(c.typed);
        EXPECT_EQ(pipeline.text(), c.expected);
    }
}

// Text of every language quotes English terms; lists of them and a single one at the start
// of a field stay in the writer's marks, while a writer of English still gets theirs.
TEST(OpeningQuote, QuotedTermsKeepTheWritersMarks) {
    struct Term {
        const char* system;
        std::vector<std::string> languages; // none: the system's, German and English
        // The language the keyboard layout points to; nullopt where the layout gives no hint.
        std::optional<QuoteLanguage> keyboard;
        const char* typed;
        const char* expected;
    };
    // The marks show whose language won. In the Norwegian row the quoted term is English and
    // stands at the start of the field, yet it ends up in « and ». In the last row the layout is
    // Hungarian, but a full English sentence still gets “ and ”.
    const Term cases[] = {
        {"nb-NO", {}, {}, "\"completes-needed\" må være større enn 0",
         "«completes-needed» må være større enn 0"},
        {"sv-SE", {}, {}, "\"horizontal\", \"vertical\" och \"solid\"",
         "”horizontal”, ”vertical” och ”solid”"},
        {"hu-HU", {}, {}, "Az \"acute\", \"bar\", \"breve\", \"check\", \"circle\" és \"dot\"",
         "Az „acute”, „bar”, „breve”, „check”, „circle” és „dot”"},
        {"de-DE", {}, {}, "Click \"Save\" to keep it.", "Click “Save” to keep it."},
        // A pair rewritten into the writer's language leaves it to the window.
        {"en-US", {"en", "de", "hu"}, {}, "Az \"acute\", \"bar\" és \"dot\"",
         "Az „acute”, „bar” és „dot”"},
        // On an English system only a layout of the writer's language tells it.
        {"en-US", {"en", "de", "hu"}, QuoteLanguage::hungarian,
         "A \"select\" utasítások", "A „select” utasítások"},
        {"en-US", {"en", "de", "hu"}, QuoteLanguage::hungarian,
         "\"The cat said hello,\" he wrote.", "“The cat said hello,” he wrote."},
    };
    for (const Term& c : cases) {
        SCOPED_TRACE(c.typed);
        Pipeline pipeline(nullptr, "", makeLanguageDetector());
        pipeline.platform.preferredLanguages = {c.system};
        pipeline.platform.keyboardLanguage = c.keyboard;
        DetectionSettings settings;
        settings.languages = c.languages;
        pipeline.decider.setSettings(settings);
        pipeline.platform.type(c.typed);
        EXPECT_EQ(pipeline.text(), c.expected);
        const DecisionReport& last = pipeline.reports.back();
        // The table does not say which rows rewrite their opening. Where one did, the language
        // must have been detected in the text, not taken from the system or the layout.
        if (last.openingRewrittenFrom) {
            EXPECT_EQ(last.languageSource, "detected");
        }
    }
}
