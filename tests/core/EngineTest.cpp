#include "core/QuoteEngine.h"

#include <gtest/gtest.h>

using namespace tavelle;
using Rule = Decision::Rule;
using Source = Decision::LanguageSource;
using Output = Decision::Output;

namespace {

AppContext context(QuoteLanguage detected) {
    AppContext c;
    c.detectedLanguage = detected;
    return c;
}

constexpr auto de = QuoteLanguage::german;
constexpr auto en = QuoteLanguage::english;

struct EngineCase {
    const char* name;
    const char* typed;
    const char* before;
    AppContext context;
    Output output;
    Rule rule;
    std::optional<QuoteLanguage> language;
    std::optional<Source> source;
};

AppContext with(AppContext c, auto change) {
    change(c);
    return c;
}

} // namespace

TEST(QuoteEngine, DecisionTable) {
    const Output keep = Output::keep();
    const EngineCase cases[] = {
        {"letter", "a", "", context(de), keep, Rule::notAQuote, {}, {}},
        {"curly typed by a layout", "“", "", context(de), keep, Rule::notAQuote, {}, {}},
        {"paused wins over secure input",
         "\"",
         "",
         with(context(de), [](auto& c) { c.isPaused = c.isSecureInput = true; }),
         keep,
         Rule::paused,
         {},
         {}},
        {"off wins over a menu language",
         "\"",
         "",
         with(context(de),
              [](auto& c) {
                  c.appRule.quoteMode = QuoteMode::off;
                  c.menuMode = MenuMode::german;
              }),
         keep,
         Rule::appOff,
         {},
         {}},
        {"menu straight wins over always curly",
         "\"",
         "",
         with(context(de),
              [](auto& c) {
                  c.appRule.quoteMode = QuoteMode::alwaysCurly;
                  c.menuMode = MenuMode::straight;
              }),
         keep,
         Rule::menuStraight,
         {},
         {}},
        {"always straight",
         "\"",
         "",
         with(context(de),
              [](auto& c) {
                  c.appRule.quoteMode = QuoteMode::alwaysStraight;
                  c.menuMode = MenuMode::german;
              }),
         keep,
         Rule::appAlwaysStraight,
         {},
         {}},
        {"always curly in a terminal", "\"", "",
         with(context(de),
              [](auto& c) {
                  c.appRule.quoteMode = QuoteMode::alwaysCurly;
                  c.isTerminal = true;
              }),
         Output::replace("„"), Rule::appAlwaysCurly, de, Source::detection},
        {"German opening", "\"", "", context(de), Output::replace("„"), Rule::curly, de,
         Source::detection},
        {"English opening", "\"", "", context(en), Output::replace("“"), Rule::curly, en,
         Source::detection},
        {"menu beats a lock", "\"", "",
         with(context(de),
              [](auto& c) {
                  c.menuMode = MenuMode::english;
                  c.appRule = {QuoteMode::automatic, de, true};
              }),
         Output::replace("“"), Rule::curly, en, Source::menuOverride},
        {"lock without a language", "\"", "",
         with(context(en), [](auto& c) { c.appRule.lockLanguage = true; }), Output::replace("“"),
         Rule::curly, en, Source::detection},
        {"unlocked default does not act", "\"", "",
         with(context(en), [](auto& c) { c.appRule.defaultLanguage = de; }), Output::replace("“"),
         Rule::curly, en, Source::detection},
        {"German quote open, detected English", "\"", "„Hallo", context(en), Output::replace("“"),
         Rule::curly, de, Source::openingQuote},
        {"German quote open, menu English", "\"", "„Hallo",
         with(context(en), [](auto& c) { c.menuMode = MenuMode::english; }), Output::replace("”"),
         Rule::curly, en, Source::menuOverride},
        {"German quote open, locked English", "\"", "„Hallo",
         with(context(de),
              [](auto& c) {
                  c.appRule = {QuoteMode::automatic, en, true};
              }),
         Output::replace("”"), Rule::curly, en, Source::appLock},
        {"English quote open, detected German", "\"", "“Hello", context(de), Output::replace("”"),
         Rule::curly, en, Source::openingQuote},
        {"German quote open, detected German", "\"", "„Hallo", context(de), Output::replace("“"),
         Rule::curly, de, Source::detection},
        {"inside a word", "'", "don", with(context(en), [](auto& c) { c.characterAfter = "t"; }),
         Output::replace("’"), Rule::curly, en, Source::detection},
        {"single at the start", "'", "", context(de), Output::replace("’"), Rule::curly, de,
         Source::detection},
        {"German pairing rewrite", "'", "’Hallo",
         with(context(de), [](auto& c) { c.rewritableCharacters = 6; }),
         Output::rewrite(6, "‚Hallo‘"), Rule::curly, de, Source::detection},
        {"English pairing rewrite", "'", "’Hallo",
         with(context(en), [](auto& c) { c.rewritableCharacters = 6; }),
         Output::rewrite(6, "‘Hallo’"), Rule::curly, en, Source::detection},
        {"apostrophe outside the rewritable characters", "'", "’Hallo",
         with(context(de), [](auto& c) { c.rewritableCharacters = 5; }), Output::replace("’"),
         Rule::curly, de, Source::detection},
        {"English single open, detected German", "'", "‘Hello", context(de), Output::replace("’"),
         Rule::curly, en, Source::openingQuote},
    };
    const QuoteEngine engine;
    for (const EngineCase& c : cases) {
        const Decision d = engine.decide(c.typed, c.before, c.context);
        EXPECT_EQ(d.output, c.output)
            << c.name << ": got " << d.output.character << d.output.insert;
        EXPECT_EQ(d.rule, c.rule) << c.name;
        EXPECT_EQ(d.language, c.language) << c.name;
        EXPECT_EQ(d.languageSource, c.source) << c.name;
    }
}

TEST(QuoteEngine, CodeCheckDecidesOrReportsItsSignals) {
    const QuoteEngine engine;
    AppContext c = context(en);
    c.isTerminal = true;
    Decision d = engine.decide("\"", "echo ", c);
    EXPECT_EQ(d.output, Output::keep());
    EXPECT_EQ(d.rule, Rule::code);
    EXPECT_EQ(d.codeSignals, std::vector{CodeSignal::terminal});
    EXPECT_EQ(d.language, std::nullopt);

    d = engine.decide("\"", "Call f(", context(en));
    EXPECT_EQ(d.rule, Rule::curly);
    EXPECT_EQ(d.output, Output::replace("“"));
    EXPECT_EQ(d.codeSignals, std::vector{CodeSignal::codePunctuationBefore});

    d = engine.decide("\"", "if (a) { b; } f(", context(en));
    EXPECT_EQ(d.rule, Rule::code);
    EXPECT_EQ(d.codeSignals,
              (std::vector{CodeSignal::codePunctuationBefore, CodeSignal::codeDensity}));
}

TEST(QuoteEngine, IsPure) {
    const QuoteEngine engine;
    AppContext c = context(de);
    c.rewritableCharacters = 20;
    const auto first = engine.decide("'", "Er sagte ’Hallo", c);
    EXPECT_EQ(first, engine.decide("'", "Er sagte ’Hallo", c));
    EXPECT_EQ(first.output, Output::rewrite(6, "‚Hallo‘"));
}

// German compounds quote their second part: the double quote after the hyphen opens.
TEST(QuoteEngine, GermanCompoundOpensAfterItsHyphen) {
    struct Case {
        const char* before;
        QuoteLanguage language;
        const char* expected;
    };
    const Case cases[] = {
        {"der Linux-", de, "„"}, {"ein Anti-", de, "„"}, {"das Wunder-", de, "„"},
        {"„Vor-", de, "“"},      // a German quote open: the hyphen ends its words
        {"10-", de, "“"},        // no compound without a letter before the hyphen
        {"Er sagte -", de, "“"}, // a dash between words is no compound
        {"the so-", en, "”"},    // English keeps its rule
        {"„Linux-", en, "“"},    // closing the open German quote, as before
    };
    const QuoteEngine engine;
    for (const Case& c : cases) {
        const Decision d = engine.decide("\"", c.before, context(c.language));
        EXPECT_EQ(d.output, Output::replace(c.expected))
            << c.before << ": got " << d.output.character;
    }
    // Single quotes are not changed by it.
    EXPECT_EQ(engine.decide("'", "der Linux-", context(de)).output, Output::replace("‘"));
}

// A colon glued to a word in prose: the quote after it opens.
TEST(QuoteEngine, AColonWithoutASpaceOpensInProse) {
    struct Case {
        const char* before;
        QuoteLanguage language;
        const char* expected;
    };
    const Case cases[] = {
        {"He said:", en, "“"},
        {"Er sagte:", de, "„"},
        {"“Note:", en, "”"}, // the open quote ends after the colon
        {"„Achtung:", de, "“"},
        {"\"key\":", en, "”"}, // a colon after a quote, as in data, keeps its rule
        {"10:", en, "”"},
    };
    const QuoteEngine engine;
    for (const Case& c : cases) {
        const Decision d = engine.decide("\"", c.before, context(c.language));
        EXPECT_EQ(d.output, Output::replace(c.expected))
            << c.before << ": got " << d.output.character;
    }
}
