#include "core/Unicode.h"
#include "recognizer/NgramRecognizer.h"
#include "tests/convert/DirectRetyper.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PipelineRetyper.h"
#include "tools/cli/Recognition.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sstream>

using namespace tavelle;

namespace {

// Binary mode keeps line breaks as they are in the file, since both paths have to see the same
// bytes.
std::string sample() {
    std::ifstream in(TAVELLE_SAMPLE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Random texts over the pieces the decisions look at: quotes, code marks, URLs, words in
// both languages, line breaks, and characters of several code points.
std::string randomText(std::mt19937& random, size_t pieces) {
    // An entry listed more often is drawn more often: four of the 40 are straight quotes, so about
    // every tenth piece asks for a decision. "it" and "s " are separate so that a quote can fall
    // between them and make "it's".
    static const char* const parts[] = {
        "\"",
        "'",
        "\"",
        "'",
        " ",
        " ",
        " ",
        "\n",
        "\n\n",
        "`",
        "```\n",
        "http://x.org/",
        "Er sagte ",
        "und ",
        "die ",
        "the ",
        "said ",
        "it",
        "s ",
        "Hallo",
        "word",
        ".",
        ",",
        "(",
        ")",
        "=",
        ";",
        "{",
        "}",
        "e\xCC\x81",
        "\xF0\x9F\x91\x8D",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
        "\xC3\xBC",
        "1",
        "x",
        "\t",
        "\r\n",
        "’",
        "„",
        "“",
    };
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<size_t> pick(0, std::size(parts) - 1);
    std::string text;
    for (size_t i = 0; i < pieces; ++i)
        text += parts[pick(random)];
    return text;
}

} // namespace

// The pipeline over the simulated field gives what the direct decision path gave.
TEST(ConvertPipeline, MatchesTheDirectPathWithAFixedLanguage) {
    // The fixed seed repeats the same texts on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20261218);
    std::vector<std::string> texts{sample(), "", "\"", "'", "don't \"go\"", "Er sagte 'Hallo'"};
    // Lengths run from 1 to 200 pieces, then from 1 to 100 again.
    for (int i = 0; i < 300; ++i)
        texts.push_back(randomText(random, 1 + i % 200));
    for (const QuoteLanguage language : {QuoteLanguage::german, QuoteLanguage::english}) {
        // One pipeline takes all the texts in turn while the direct path is new for each, so state
        // left over from an earlier text would show up as a difference.
        cli::PipelineRetyper pipeline(language, nullptr, {"en-US"});
        for (const std::string& text : texts) {
            LanguageInputs inputs;
            inputs.window = "convert";
            // No resolver is needed here: DirectRetyper uses it only when no language is fixed.
            cli::DirectRetyper direct(language, nullptr, inputs);
            ASSERT_EQ(pipeline.retype(text), direct.retype(text)) << text;
        }
    }
}

// The detected language comes out as it did before too.
TEST(ConvertPipeline, MatchesTheDirectPathWithDetection) {
    std::mt19937 random(99);
    std::vector<std::string> texts{sample()};
    for (int i = 0; i < 100; ++i)
        texts.push_back(randomText(random, 1 + i % 120));
    cli::PipelineRetyper pipeline(std::nullopt, makeLanguageDetector(), {"en-US"});
    const auto resolver = cli::makeResolver();
    for (size_t i = 0; i < texts.size(); ++i) {
        LanguageInputs inputs;
        // Both paths get the same window name for a record, and each record has its own. The
        // resolver is shared by all of them, so the name is what sets the records apart.
        inputs.window = "record " + std::to_string(i);
        inputs.systemLanguages = {"en-US"};
        cli::DirectRetyper direct(std::nullopt, resolver.get(), inputs);
        const std::string piped = pipeline.retype(texts[i], inputs.window);
        const std::string expected = direct.retype(texts[i]);
        if (piped == expected)
            continue;
        // The pipeline also gives a pair whose opening was a fallback the language its
        // quoted words make clear: only curly double quotes may differ.
        const SegmentedText a(piped), b(expected);
        // The loop below uses one index for both texts, so they need the same number of
        // characters. A size mismatch ends the test here.
        ASSERT_EQ(a.size(), b.size()) << texts[i];
        for (size_t c = 0; c < a.size(); ++c) {
            if (a.character(c) == b.character(c))
                continue;
            // 201E, 201C and 201D are „, “ and ”. A “ against a ” passes, but a straight or single
            // quote on either side fails.
            for (const SegmentedText* side : {&a, &b})
                EXPECT_TRUE(side->is(c, 0x201E) || side->is(c, 0x201C) || side->is(c, 0x201D))
                    << texts[i];
        }
    }
}

// Whole sentences typed key by key: quotes around paths and tokens pair, elisions stay
// apostrophes and keep a later quote from pairing with them.
TEST(ConvertPipeline, PathsPairAndElisionsStayApostrophes) {
    struct Case {
        QuoteLanguage language;
        const char* typed;
        const char* expected;
    };
    constexpr auto de = QuoteLanguage::german;
    constexpr auto en = QuoteLanguage::english;
    // "'n'" appears twice on purpose: in "rock 'n' roll" both marks are apostrophes, while after
    // the quoted 'y' the same letters are a quotation and pair.
    const Case cases[] = {
        {en, "The sources are in 'src/main/', the docs in \"docs/\".",
         "The sources are in ‘src/main/’, the docs in “docs/”."},
        {en, "Call 'f(x)' on 'a[0]' of 'v2' for '.cc' files.",
         "Call ‘f(x)’ on ‘a[0]’ of ‘v2’ for ‘.cc’ files."},
        {de, "Die Quellen liegen in 'src/main/' und \"docs/\".",
         "Die Quellen liegen in ‚src/main/‘ und „docs/“."},
        {en, "I love the '80s; it's great.", "I love the ’80s; it’s great."},
        {en, "We play rock 'n' roll, don't we?", "We play rock ’n’ roll, don’t we?"},
        {en, "Please enter 'y' or 'n'.", "Please enter ‘y’ or ‘n’."},
        {en, "Wait 'til it's done, 'cause 'tis late; get 'em, he said 'yes'.",
         "Wait ’til it’s done, ’cause ’tis late; get ’em, he said ‘yes’."},
        {de, "In den '70ern, war's anders.", "In den ’70ern, war’s anders."},
        {de, "Gib mir 'nen Euro, sagte er 'leise'.", "Gib mir ’nen Euro, sagte er ‚leise‘."},
    };
    for (const Case& c : cases) {
        // A new pipeline for each sentence, since the language is fixed when it is built.
        cli::PipelineRetyper pipeline(c.language, nullptr, {"en-US"});
        EXPECT_EQ(pipeline.retype(c.typed), c.expected);
    }
}

TEST(ConvertPipeline, TheCommandRunsThroughThePipeline) {
    std::istringstream in("Er sagte \"Hallo\".\n");
    std::ostringstream out, err;
    EXPECT_EQ(cli::runConvert({{"--language", "de"}, in, out, err}), 0);
    EXPECT_EQ(out.str(), "Er sagte „Hallo“.\n");
}

TEST(ConvertPipeline, TheAppCommand) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{std::to_string(::getpid())}, 0},
        {{}, 2},
        {{"abc"}, 2},
        {{"-4"}, 2},
        {{"1", "2"}, 2},
        {{"2147483647"}, 1},
    };
    for (const Case& c : cases) {
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(cli::runApp({c.arguments, in, out, err}), c.status);
        if (c.status == 0) {
            EXPECT_EQ(out.str(), "{\"bundleID\":null,\"desktopID\":null,\"name\":\"pid " +
                                     std::to_string(::getpid()) + "\",\"isTerminal\":false}\n");
        }
    }
}
