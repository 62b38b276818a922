#include "core/FollowUp.h"
#include "core/TextChoice.h"
#include "core/TypedBuffer.h"
#include "core/Unicode.h"

#include <gtest/gtest.h>

using namespace tavelle;

TEST(TypedBuffer, KeepsTheLastCharacters) {
    TypedBuffer buffer;
    // One append more than the buffer keeps. The odd one out comes first, so dropping from the
    // wrong end would leave the X in the text.
    for (int i = 0; i < 301; ++i)
        buffer.append(i == 0 ? "X" : "a");
    EXPECT_EQ(buffer.size(), 300u);
    EXPECT_EQ(buffer.text(), std::string(300, 'a'));

    buffer.reset();
    // One append of 500 characters in 700 bytes, as ü takes two bytes in UTF-8: a single long
    // append is cut like many short ones.
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += i < 200 ? "ü" : "b";
    buffer.append(text);
    EXPECT_EQ(buffer.text(), std::string(300, 'b'));
}

// What was typed may be a password: once the buffer lets characters go, its memory holds
// them no more, however they went.
TEST(TypedBuffer, LeavesNothingBehindInItsMemory) {
    const auto holds = [](const TypedBuffer& buffer, std::string_view text) {
        return buffer.storage().find(text) != std::string_view::npos;
    };
    TypedBuffer buffer;
    buffer.append("s3cret");
    // Proves that the search sees live text; without it the checks for absence could pass for the
    // wrong reason.
    ASSERT_TRUE(holds(buffer, "s3cret"));
    buffer.reset();
    EXPECT_FALSE(holds(buffer, "s3c"));

    buffer.append("passw0rd");
    for (int i = 0; i < 5; ++i)
        buffer.deleteLast();
    EXPECT_EQ(buffer.text(), "pas");
    // Five deletions take d, r, 0, w and the second s.
    EXPECT_FALSE(holds(buffer, "w0rd"));

    // Dropped from the front by the limit.
    buffer.reset();
    buffer.append("g3heim");
    for (size_t i = 0; i < TypedBuffer::limit; ++i)
        buffer.append("a");
    EXPECT_FALSE(holds(buffer, "g3h"));
    EXPECT_FALSE(holds(buffer, "eim"));

    // A character joined by a combining mark is taken out and put back.
    buffer.reset();
    buffer.append("x");
    buffer.append("e");
    buffer.append("\u0301");
    buffer.reset();
    EXPECT_FALSE(holds(buffer, "e\u0301"));
}

TEST(TypedBuffer, CountsUserPerceivedCharacters) {
    TypedBuffer buffer;
    buffer.deleteLast();
    EXPECT_TRUE(buffer.empty());
    buffer.append("ab");
    buffer.deleteLast();
    EXPECT_EQ(buffer.text(), "a");
    // A combining mark typed on its own joins the letter before it.
    buffer.append("e");
    buffer.append("\u0301");
    // The letter a, then e with its accent as one character; the next deletion therefore removes
    // both code points.
    EXPECT_EQ(buffer.size(), 2u);
    buffer.deleteLast();
    EXPECT_EQ(buffer.text(), "a");
    buffer.append("\r");
    buffer.append("\n");
    // A carriage return and the line feed after it count as one character.
    EXPECT_EQ(buffer.size(), 2u);
    buffer.append("👍");
    buffer.append("\U0001F3FD");
    EXPECT_EQ(buffer.size(), 3u);
    buffer.append("\xFF");
    // An invalid UTF-8 byte is stored as the replacement character, which is three bytes long.
    EXPECT_EQ(buffer.text().substr(buffer.text().size() - 3), "\uFFFD");
}

TEST(TextChoice, Choose) {
    using S = TextSource;
    struct Case {
        std::optional<std::string_view> accessibility;
        const char* typed;
        TextChoice::Result expected;
    };
    const std::string twenty = "abcdefgh" + std::string("0123456789ab");
    const std::string fieldEnd = "XXXXXXXX" + std::string("0123456789ab");
    const Case cases[] = {
        {std::nullopt, "abc", {"abc", S::typed}},
        {"xyz", "", {"xyz", S::accessibility}},
        {"Hello world", "world", {"Hello world", S::accessibility}},
        {"Hello word", "world", {"world", S::typedOverAccessibility}},
        {fieldEnd, twenty.c_str(), {WipedString(fieldEnd), S::accessibility}},
        {"", "a", {"a", S::typedOverAccessibility}},
        // Canonically equivalent spellings agree.
        {"Caf\u00E9", "Cafe\u0301", {"Caf\u00E9", S::accessibility}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextChoice::choose(c.accessibility, c.typed), c.expected) << c.typed;

    EXPECT_EQ(TextChoice::commonEndingLength("Hello world", "my world"), 6u);
    EXPECT_EQ(TextChoice::commonEndingLength("Caf\u00E9", "cafe\u0301"), 3u);
    EXPECT_EQ(TextChoice::commonEndingLength("", "x"), 0u);
}

TEST(FollowUp, TakesAReplacementBackOnce) {
    FollowUp followUp;
    EXPECT_EQ(followUp.backspace(), std::nullopt);
    followUp.edited("", "\"", "“");
    EXPECT_EQ(followUp.backspace(), (FollowUp::Rewrite{1, "\""}));
    EXPECT_EQ(followUp.backspace(), std::nullopt);

    followUp.edited("’Hallo", "'", "‚Hallo‘");
    // The replacement ‚Hallo‘ has seven characters to delete; what returns is the old text plus
    // the typed key.
    EXPECT_EQ(followUp.backspace(), (FollowUp::Rewrite{7, "’Hallo'"}));

    followUp.edited("", "'", "’");
    followUp.reset();
    EXPECT_EQ(followUp.backspace(), std::nullopt);
}
