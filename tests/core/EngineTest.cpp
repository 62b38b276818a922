#include "core/QuoteEngine.h"

#include <gtest/gtest.h>
#include <span>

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

// A colon or an equals sign glued to a word in prose: the quote after it opens.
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
        // An option's equals sign, the same way.
        {"--color=", en, "“"},
        {"--farbe=", de, "„"},
        {"“a=", en, "”"},
        {"a ==", en, "”"},
    };
    const QuoteEngine engine;
    for (const Case& c : cases) {
        const Decision d = engine.decide("\"", c.before, context(c.language));
        EXPECT_EQ(d.output, Output::replace(c.expected))
            << c.before << ": got " << d.output.character;
    }
}

namespace {

// A single or double quote typed after `before`, whose characters all passed through the key
// tap; `expected` is what the engine types (or the whole rewrite) — none for a kept key.
struct PairCase {
    const char* typed;
    const char* before;
    QuoteLanguage language;
    Output expected;
};

void expectPairs(std::span<const PairCase> cases, auto change) {
    const QuoteEngine engine;
    for (const PairCase& c : cases) {
        AppContext context = ::context(c.language);
        context.rewritableCharacters = 300;
        change(context);
        const Decision d = engine.decide(c.typed, c.before, context);
        EXPECT_EQ(d.output, c.expected) << c.typed << " after " << c.before << ": got "
                                        << d.output.character << d.output.insert;
    }
}

} // namespace

// A slash glued to the word before it ends a path or a token: a quote after it closes the
// quote opened before the path, as after any other last character of a token.
TEST(QuoteEngine, AQuoteAfterATokenEndCloses) {
    const PairCase cases[] = {
        {"'", "in ’src/main/", en, Output::rewrite(10, "‘src/main/’")},
        {"'", "see ’docs/", en, Output::rewrite(6, "‘docs/’")},
        {"'", "under ’/etc/", en, Output::rewrite(6, "‘/etc/’")},
        {"'", "ein ’/", en, Output::rewrite(2, "‘/’")},
        {"'", "unter ’src/main/", de, Output::rewrite(10, "‚src/main/‘")},
        {"'", "siehe ’docs/", de, Output::rewrite(6, "‚docs/‘")},
        // The other ends of a token paired already and still do.
        {"'", "call ’f(x)", en, Output::rewrite(5, "‘f(x)’")},
        {"'", "take ’a[0]", en, Output::rewrite(5, "‘a[0]’")},
        {"'", "use ’v2", en, Output::rewrite(3, "‘v2’")},
        {"'", "named ’.cc", en, Output::rewrite(4, "‘.cc’")},
        {"'", "die ’f(x)", de, Output::rewrite(5, "‚f(x)‘")},
        // An open single quote the field already held (typed through a layout) closes too.
        {"'", "siehe ‚docs/", de, Output::replace("‘")},
        // Double quotes close the same way.
        {"\"", "see “docs/", en, Output::replace("”")},
        {"\"", "in „src/main/", de, Output::replace("“")},
        {"\"", "in „src/main/", en, Output::replace("“")}, // closing the German quote
        {"\"", "Standard ist „/", de, Output::replace("“")},
        {"\"", "cannot contain “/", en, Output::replace("”")},
        // Unchanged: a slash that starts a word opens, so does one without a quote before it.
        {"'", "’x and /", en, Output::replace("’")},
        {"'", "and/", en, Output::replace("’")},
        {"\"", "and/", en, Output::replace("“")},
        {"\"", "„Hallo /", de, Output::replace("„")},
        // A quote that holds nothing but marks up to a bracket quotes them and closes there.
        {"\"", "die Klammer „(", de, Output::replace("“")},
        {"\"", "a brace “{", en, Output::replace("”")},
        {"\"", "kein Treffer für „\\{{", de, Output::replace("“")},
        {"\"", "( „(", de, Output::replace("“")},
        {"'", "Ein ’(", de, Output::rewrite(2, "‚(‘")},
        {"'", "’{", en, Output::rewrite(2, "‘{’")},
        // Unchanged: a bracket after the quote's words, or with no quote open, opens.
        {"\"", "„Hallo (", de, Output::replace("„")},
        {"\"", "“a(", en, Output::replace("“")},
        {"\"", "die Klammer (", de, Output::replace("„")},
        {"'", "’a (", en, Output::replace("’")},
        {"'", "’ (", en, Output::replace("’")},
    };
    expectPairs(cases, [](AppContext&) {});

    // The provisional apostrophe outside the rewritable characters stays as it is.
    const PairCase far[] = {{"'", "see ’docs/", en, Output::replace("’")}};
    expectPairs(far, [](AppContext& c) { c.rewritableCharacters = 5; });

    // Code is decided first and stays straight; a link quoted at its start is the exception.
    const PairCase code[] = {
        {"'", "open ’http://example.org/", en, Output::rewrite(20, "‘http://example.org/’")},
        {"\"", "open “http://example.org/", en, Output::replace("”")},
        {"'", "open x’http://example.org/", en, Output::keep()},
        {"\"", "open x“http://example.org/", en, Output::keep()},
    };
    expectPairs(code, [](AppContext&) {});
    const PairCase terminal[] = {{"'", "cd ’src/main/", en, Output::keep()}};
    expectPairs(terminal, [](AppContext& c) { c.isTerminal = true; });
}

// An apostrophe that stands for left-out letters or digits ('80s, 'n', 'em, 'nen) is no
// opening quote: a later single quote does not pair with it.
TEST(QuoteEngine, AnElisionIsNoOpeningQuote) {
    const PairCase cases[] = {
        {"'", "I love the ’80s; it", en, Output::replace("’")},
        {"'", "rock ’n", en, Output::replace("’")},
        {"'", "Rock ’N", en, Output::replace("’")},
        {"'", "get ’em now, don", en, Output::replace("’")},
        {"'", "wait ’til it", en, Output::replace("’")},
        {"'", "’cause it", en, Output::replace("’")},
        {"'", "’Tis the season, isn", en, Output::replace("’")},
        {"'", "I say ’tween sobs, I", en, Output::replace("’")},
        {"'", "the class of ’99, it", en, Output::replace("’")},
        {"'", "the ’80s", en, Output::replace("’")},
        {"'", "in den ’70ern, war", de, Output::replace("’")},
        {"'", "die ’20er, geht", de, Output::replace("’")},
        {"'", "gib mir ’nen Euro, geht", de, Output::replace("’")},
        {"'", "so ’n Quatsch, war", de, Output::replace("’")},
        // A quote opened after the elision pairs; one opened before it reaches past it.
        {"'", "the ’80s and ’hello", en, Output::rewrite(6, "‘hello’")},
        {"'", "’hello to the ’80s", en, Output::rewrite(18, "‘hello to the ’80s’")},
        {"'", "die ’70er und ’Hallo", de, Output::rewrite(6, "‚Hallo‘")},
        // Unchanged: words that only begin like an elision, a number quoted at once, years.
        {"'", "’nest", en, Output::rewrite(5, "‘nest’")},
        {"'", "’emma", en, Output::rewrite(5, "‘emma’")},
        {"'", "enter ’42", en, Output::rewrite(3, "‘42’")},
        {"'", "expressed as ’10:", en, Output::rewrite(4, "‘10:’")},
        {"'", "enter ‘y’ or ’n", en, Output::rewrite(2, "‘n’")}, // a line quoting letters
        {"'", "‚j‘ oder ’n", de, Output::rewrite(2, "‚n‘")},
        {"'", "enter ‘y’ or ’em now", en, Output::replace("’")},
        {"'", "’1984 was", en, Output::rewrite(9, "‘1984 was’")},
        {"'", "’Hallo", de, Output::rewrite(6, "‚Hallo‘")},
    };
    expectPairs(cases, [](AppContext&) {});
}

// A link quoted in prose («ftp://», „http://example.com“): its opening was typed before the
// link began, so the closing after it pairs with it. Everywhere else a URL keeps the key
// straight.
TEST(QuoteEngine, AQuotedLinkClosesItsQuote) {
    const PairCase cases[] = {
        {"\"", "Siehe „http://example.com", de, Output::replace("“")},
        {"\"", "see “https://example.com/a?b=c", en, Output::replace("”")},
        {"\"", "a link “ftp://", en, Output::replace("”")},
        {"'", "see ’http://example.com", en, Output::rewrite(19, "‘http://example.com’")},
        {"'", "siehe ‚file:///tmp/x", de, Output::replace("‘")},
        // Straight: a quote opened before other words or glued to code, no quote at all, a
        // connection string, inline code.
        {"\"", "“see http://example.com", en, Output::keep()},
        {"\"", "url=“http://example.com", en, Output::keep()},
        {"\"", "see http://example.com", en, Output::keep()},
        {"\"", "Proxy „socks5h://apt:pass@127.0.0.1:9050", de, Output::keep()},
        {"'", "Proxy ’socks5h://127.0.0.1:9050", en, Output::keep()},
        {"\"", "run `curl “http://example.com", en, Output::keep()},
    };
    expectPairs(cases, [](AppContext&) {});
    const PairCase terminal[] = {{"\"", "curl “http://example.com", en, Output::keep()}};
    expectPairs(terminal, [](AppContext& c) { c.isTerminal = true; });
    const PairCase addressField[] = {{"\"", "see “http://example.com", en, Output::keep()}};
    expectPairs(addressField, [](AppContext& c) { c.isURLField = true; });
    // The provisional apostrophe out of reach: nothing to pair with.
    const PairCase far[] = {{"'", "see ’http://example.com", en, Output::keep()}};
    expectPairs(far, [](AppContext& c) { c.rewritableCharacters = 5; });

    const Decision d = QuoteEngine().decide("\"", "see “http://example.com", context(en));
    EXPECT_EQ(d.rule, Rule::curly);
    EXPECT_EQ(d.codeSignals, std::vector{CodeSignal::url});
}
