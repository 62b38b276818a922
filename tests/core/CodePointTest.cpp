#include "core/Unicode.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tavelle;

namespace {

// Positions from accessible text and input methods count code points, and clients send
// broken UTF-8 too: offsets must stay inside the text and agree with codePointCount.
struct Case {
    std::string text;
    std::vector<size_t> starts; // byte offset of each code point
};

const Case cases[] = {
    {"", {}},
    {"ab", {0, 1}},
    {"\xC3\xA4x", {0, 2}}, // ä
    {"a\xE2\x80\x9E"
     "b",
     {0, 1, 4}},                   // „
    {"\xF0\x9F\x98\x80!", {0, 4}}, // an emoji outside the BMP
    {"\x80"
     "a",
     {1}}, // a stray continuation byte at the start
    {"a\x80\x80"
     "b",
     {0, 3}}, // stray continuation bytes belong to the one before
    {"\xE2\x80"
     "a",
     {0, 2}}, // a truncated sequence
    {"\xC0\xAF"
     "a",
     {0, 2}}, // an overlong '/'
    {"\xFF\xFE"
     "a",
     {0, 1, 2}},               // bytes that never occur in UTF-8
    {"a\xF0\x9F\x98", {0, 1}}, // cut off at the end
};

} // namespace

TEST(CodePoints, OffsetsOfEachCodePoint) {
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(c.text);
        ASSERT_EQ(unicode::codePointCount(c.text), c.starts.size()) << shown;
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(unicode::codePointOffset(c.text, int64_t(i)), c.starts[i]) << shown << i;
        EXPECT_EQ(unicode::codePointOffset(c.text, int64_t(c.starts.size())), c.text.size())
            << shown;
        EXPECT_EQ(unicode::codePointOffset(c.text, int64_t{1} << 40), c.text.size()) << shown;
        EXPECT_EQ(unicode::codePointOffset(c.text, -1), unicode::codePointOffset(c.text, 0))
            << shown;
    }
}

TEST(CodePoints, TheLastCodePoints) {
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(c.text);
        EXPECT_EQ(unicode::lastCodePoints(c.text, 0), "") << shown;
        EXPECT_EQ(unicode::lastCodePoints(c.text, -3), "") << shown;
        // Whatever precedes the first lead byte stays with the whole text.
        EXPECT_EQ(unicode::lastCodePoints(c.text, int64_t(c.starts.size()) + 1), c.text) << shown;
        for (size_t n = 1; n <= c.starts.size(); ++n)
            EXPECT_EQ(unicode::lastCodePoints(c.text, int64_t(n)),
                      c.text.substr(c.starts[c.starts.size() - n]))
                << shown << n;
    }
}
