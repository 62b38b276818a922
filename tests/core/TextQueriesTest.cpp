#include "core/CodeCheckTuning.h"
#include "core/QuotePlacement.h"
#include "core/TextBeforeCursor.h"

#include <gtest/gtest.h>

using namespace tavelle;

TEST(TextBeforeCursor, Pieces) {
    EXPECT_EQ(TextBeforeCursor("first\n\nsecond").paragraph().utf8(), "second");
    // Line-feed pairs are matched left to right without overlap.
    EXPECT_EQ(TextBeforeCursor("a\n\n\nb").paragraph().utf8(), "\nb");
    // Only two adjacent line feeds end a paragraph, and here a carriage return stands between
    // them.
    EXPECT_EQ(TextBeforeCursor("a\r\n\r\nb").paragraph().utf8(), "a\r\n\r\nb");
    const std::string long400(400, 'x');
    // Longer paragraphs are capped at 300 characters.
    EXPECT_EQ(TextBeforeCursor(long400).paragraph().size(), 300u);

    EXPECT_EQ(TextBeforeCursor("a b c d e f g h i j").lastWords(8).utf8(), "c d e f g h i j");
    EXPECT_EQ(TextBeforeCursor("Hello world. This is").lastWords(8).utf8(), "This is");
    EXPECT_EQ(TextBeforeCursor("Hello world.").lastWords(8).utf8(), "");
    // Leading spaces are dropped but trailing ones stay. The sentence query below, in contrast,
    // keeps the space after the mark.
    EXPECT_EQ(TextBeforeCursor("  one two  ").lastWords(8).utf8(), "one two  ");
    EXPECT_EQ(TextBeforeCursor("Hi! Ok").sentence().utf8(), " Ok");

    const TextBeforeCursor lines("line one\nword and mo");
    EXPECT_EQ(lines.currentLine().utf8(), "word and mo");
    EXPECT_EQ(lines.currentWord().utf8(), "mo");
    EXPECT_EQ(TextBeforeCursor("").lastCharacter(), std::nullopt);
    EXPECT_EQ(TextBeforeCursor("Grüße").lastCharacter(), "e");
    // A letter with a combining mark is one character.
    EXPECT_EQ(TextBeforeCursor("Cafe\u0301").lastCharacter(), "e\u0301");
}

TEST(TextBeforeCursor, OpenQuotes) {
    // The mark “ closes a German quote but opens an English one. In „a“ “b the first closes and
    // the second opens, which leaves English. A blank line ends any open quote.
    const std::pair<const char*, std::optional<QuoteLanguage>> doubles[] = {
        {"„Hallo", QuoteLanguage::german}, {"„Hallo“ und", std::nullopt},
        {"“Hello", QuoteLanguage::english}, {"“Hello” and", std::nullopt},
        {"„a“ “b", QuoteLanguage::english}, {"„open\n\nnew", std::nullopt},
    };
    for (const auto& [text, expected] : doubles)
        EXPECT_EQ(TextBeforeCursor(text).openDoubleQuoteLanguage(), expected) << text;
    // In ‘it’s a letter follows the ’, so it is an apostrophe and the quote stays open. In ‘it’
    // nothing follows and it closes.
    const std::pair<const char*, std::optional<QuoteLanguage>> singles[] = {
        {"‚Hallo", QuoteLanguage::german},   {"‚Hallo‘", std::nullopt},
        {"‘it’s", QuoteLanguage::english},   {"‘it’", std::nullopt},
        {"‚geht’s", QuoteLanguage::german},  {"x ’ y", std::nullopt},
    };
    for (const auto& [text, expected] : singles)
        EXPECT_EQ(TextBeforeCursor(text).openSingleQuoteLanguage(), expected) << text;
}

TEST(TextBeforeCursor, QuotedTermsAreBlanked) {
    const std::pair<const char*, const char*> cases[] = {
        {"Az „acute”, „bar” és „b", "Az „     ”, „   ” és „ "},    // a list of terms
        {"”none”, ”wallpaper”, ", "”    ”, ”         ”, "},        // marks alike both ways
        {"«completes-needed» må", "«                » må"},           // an option, a name
        {"A „color ...” és", "A „color ...” és"},                    // a phrase stays
        {"zárójel „(” és", "zárójel „(” és"},                        // no letter: no word
        {"«open term", "«open term"},                                // a phrase still open
        {"er sagte „Hallo", "er sagte „     "},                         // a term still open
        {"er sagte „Grüße“ zu", "er sagte „     “ zu"},              // one character each
        {"l’option «\u202F--all\u202F» et «\u202Fin", "l’option «\u202F     \u202F» et «\u202F  "},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextBeforeCursor(text).withoutQuotedTerms().text(), expected) << text;
}

TEST(QuotePlacement, OpensAndSingleQuote) {
    // A quote opens at the start and after a space, bracket, dash or slash. It also opens after a
    // ’ that itself stands in an opening position, unlike the one in don’ below.
    for (const char* text : {"", "Er sagte ", "(", "x—", "a/", "He said ’", "’"})
        EXPECT_TRUE(QuotePlacement(QuoteStyle::german, TextBeforeCursor(text), {}).opens()) << text;
    for (const char* text : {"Hallo", "„Hallo", "don’"})
        EXPECT_FALSE(QuotePlacement(QuoteStyle::english, TextBeforeCursor(text), {}).opens())
            << text;

    struct Case {
        const QuoteStyle& style;
        const char* text;
        std::optional<std::string_view> after;
        std::string_view expected;
    };
    // German ends with ‘ even where no quote is open, but empty text gives ’. That mark is
    // provisional: the pairing rewrite tested next can turn it into ‚ once the closing quote is
    // typed.
    const Case cases[] = {
        {QuoteStyle::english, "don", "t", "’"},
        {QuoteStyle::english, "the 90", {}, "’"},
        {QuoteStyle::german, "‚Hallo!", {}, "‘"},
        {QuoteStyle::german, "Hallo!", {}, "‘"},
        {QuoteStyle::german, "", {}, "’"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotePlacement(c.style, TextBeforeCursor(c.text), c.after).singleQuote(),
                  c.expected)
            << c.text;
}

TEST(QuotePlacement, PairingRewrite) {
    auto rewrite = [](const QuoteStyle& style, const char* text, int rewritable) {
        return QuotePlacement(style, TextBeforeCursor(text), {}).pairingRewrite(rewritable);
    };
    // The earlier ’ and the five letters after it make 6 characters to replace, so allowing 6 is
    // just enough and 5 gives no rewrite.
    EXPECT_EQ(rewrite(QuoteStyle::german, "Er sagte ’Hallo", 6),
              Decision::Output::rewrite(6, "‚Hallo‘"));
    EXPECT_EQ(rewrite(QuoteStyle::german, "Er sagte ’Hallo", 5), std::nullopt);
    EXPECT_EQ(rewrite(QuoteStyle::english, "He said ’hello", 300),
              Decision::Output::rewrite(6, "‘hello’"));
    // The ’ inside don’t is passed over as an apostrophe, so only the last two characters are
    // replaced.
    EXPECT_EQ(rewrite(QuoteStyle::english, "don’t ’x", 300), Decision::Output::rewrite(2, "‘x’"));
    // A proper opening mark after the ’ prevents the rewrite, and so does a line break in the next
    // check.
    EXPECT_EQ(rewrite(QuoteStyle::german, "’Hallo ‚x", 300), std::nullopt);
    EXPECT_EQ(rewrite(QuoteStyle::german, "’Hallo\nWelt", 300), std::nullopt);
    EXPECT_EQ(rewrite(QuoteStyle::german, "", 300), std::nullopt);
    // Never more than 80 characters back.
    const std::string far = "’" + std::string(80, 'a');
    EXPECT_EQ(rewrite(QuoteStyle::german, far.c_str(), 300), std::nullopt);
    EXPECT_TRUE(rewrite(QuoteStyle::german, far.substr(0, far.size() - 1).c_str(), 300));
}

TEST(CodeCheck, Signals) {
    struct Case {
        const char* text;
        std::vector<CodeSignal> expected;
    };
    using S = CodeSignal;
    // The vectors are compared in order, so the sequence of signals matters too. Closed fences and
    // backticks give no signal, and x.y/ is no address while x.yz/path is.
    const Case cases[] = {
        {"", {}},
        {"```\nlet a = ", {S::codeFence}},
        {"```\ncode\n```\nThen ", {}},
        {"  ```\nx ", {S::codeFence}},
        {"Run `git commit -m ", {S::inlineCode}},
        {"Run `ls` and ", {}},
        {"x.yz/path", {S::url}},
        {"WWW.X", {S::url}},
        {"a://", {S::url}},
        {"x.y/", {}},
        {"e.g.", {}},
        {"see ftp.example.org/", {S::url}},
        {"Call f(", {S::codePunctuationBefore}},
        {"if (a) { b; } f(", {S::codePunctuationBefore, S::codeDensity}},
    };
    const auto& tuning = CodeCheckTuning::standard();
    for (const Case& c : cases)
        EXPECT_EQ(tuning.codeSignals(TextBeforeCursor(c.text), AppContext{}), c.expected) << c.text;

    // Pairs are counted without overlap, so three colons give one.
    EXPECT_EQ(TextBeforeCursor("=>=>").densityScore(), 2);
    EXPECT_EQ(TextBeforeCursor(":::").densityScore(), 1);
    // Counts indented lines that follow a line feed, by four spaces or a tab. The indent of the
    // very first line does not count.
    EXPECT_EQ(TextBeforeCursor("first\n    a\n\tb\n    c").densityScore(), 3);
    EXPECT_EQ(TextBeforeCursor("    first").densityScore(), 0);

    AppContext c;
    // The limit itself is still certain enough: 0.29 gives the signal and 0.3 does not.
    c.languageConfidence = 0.29;
    EXPECT_EQ(tuning.codeSignals(TextBeforeCursor(""), c), std::vector{S::uncertainLanguage});
    c.languageConfidence = 0.3;
    EXPECT_TRUE(tuning.codeSignals(TextBeforeCursor(""), c).empty());

    EXPECT_TRUE(tuning.isCode({S::terminal}));
    EXPECT_FALSE(tuning.isCode({}));
    EXPECT_FALSE(tuning.isCode({S::codeDensity}));
    // Works on a copy because the standard tuning is shared and const. A signal without a weight
    // adds nothing, so terminal alone no longer means code.
    CodeCheckTuning sparse = tuning;
    sparse.weights.erase(S::terminal);
    EXPECT_FALSE(sparse.isCode({S::terminal}));
}
