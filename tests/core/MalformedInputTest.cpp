// Random and ill-formed UTF-8 through every text entry point of the core.
#include "core/QuoteEngine.h"
#include "core/TextChoice.h"
#include "core/TypedBuffer.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace tavelle;

namespace {

// length counts bytes, and the last piece may carry the text past it; 0 gives an empty text. Some
// pieces are only the start of a longer sequence, so neighbours form whole or broken characters by
// chance.
std::string randomText(std::mt19937& random, size_t length) {
    // Mostly bytes that matter to the core: quotes, punctuation, line feeds, lead and
    // continuation bytes, combining marks.
    static const std::vector<std::string> pieces = {
        "\"", "'", "’", "‚", "‘", "„", "“", "”", "`", "\n", "\r", " ", "a", "Z", "(", "{", ";",
        "=>", "::", ".", "/", ":", "w", "\xC3", "\xA4", "\xE2\x80", "\xF0\x9F", "\xFF", "\0",
        "\u0301", "\u200D", "🇩", "🇪", "\t", "www.", "://"};
    std::string text;
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    while (text.size() < length)
        text += pieces[pick(random)];
    return text;
}

} // namespace

TEST(MalformedInput, NeverBreaksTheCore) {
    // The fixed seed repeats the same random numbers on each run, so a failure can be reproduced.
    std::mt19937 random(20261218);
    const QuoteEngine engine;
    // Kept across the rounds so that it fills up and meets characters split over two appends. In
    // round 0 deleteLast is called on an empty buffer.
    TypedBuffer buffer;
    for (int round = 0; round < 3000; ++round) {
        const std::string before = randomText(random, round % 400);
        AppContext context;
        context.rewritableCharacters = round % 120;
        context.detectedLanguage = round % 2 ? QuoteLanguage::german : QuoteLanguage::english;
        if (round % 3 == 0)
            context.characterAfter = "a";
        const Decision decision = engine.decide(round % 2 ? "'" : "\"", before, context);
        // Of the kinds of decision, this one deletes text already in the field, hence the bounds
        // on how much.
        if (decision.output.kind == Decision::Output::Kind::rewrite) {
            EXPECT_GE(decision.output.deleteCount, 2);
            EXPECT_LE(decision.output.deleteCount, 80);
            EXPECT_TRUE(unicode::isWellFormed(decision.output.insert));
        }
        buffer.append(randomText(random, round % 7));
        if (round % 5 == 0)
            buffer.deleteLast();
        EXPECT_LE(buffer.size(), TypedBuffer::limit);
        EXPECT_TRUE(unicode::isWellFormed(buffer.text()));
        const auto choice = TextChoice::choose(std::string_view(before), buffer.text());
        EXPECT_TRUE(unicode::isWellFormed(choice.text));
    }
}

TEST(MalformedInput, SanitizingReplacesEachBrokenSequence) {
    // The literal is split because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(unicode::sanitized("a\xFF" "b"), "a\uFFFD" "b");
    EXPECT_EQ(unicode::sanitized("\xE2\x80"), "\uFFFD");
    // After ED only 80 to 9F may follow, so A0 cannot join it and the three bytes are broken one
    // by one. E2 80 above is a single cut-off sequence and gives one U+FFFD.
    EXPECT_EQ(unicode::sanitized("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD"); // a lone surrogate
    // The explicit length keeps the zero byte, at which a plain literal would end.
    EXPECT_EQ(unicode::sanitized(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(SegmentedText("\xFF\xFF").size(), 2u);
    // The scalars agree with the sanitized text, one U+FFFD for each broken sequence.
    EXPECT_EQ(unicode::scalars("a\xFF" "b"), (std::vector<int32_t>{'a', 0xFFFD, 'b'}));
    EXPECT_EQ(unicode::scalars("\xE2\x80"), std::vector<int32_t>{0xFFFD});
    EXPECT_EQ(unicode::scalars("\xED\xA0\x80"), (std::vector<int32_t>{0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(unicode::scalars("e\u0301\U0001F600"), (std::vector<int32_t>{'e', 0x301, 0x1F600}));
    EXPECT_EQ(unicode::scalars(std::string("\0", 1)), std::vector<int32_t>{0});
}
