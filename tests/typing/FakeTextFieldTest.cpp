#include "platform/fake/FakeTextField.h"

#include <gtest/gtest.h>

using namespace tavelle;

// The simulated field is what convert's output is read from: its edits and both ways of
// counting positions must hold for characters of several code points.
TEST(FakeTextField, EditsAndCountsCharacters) {
    FakeTextField field;
    for (const char* piece :
         {"a", "e", "\xCC\x81", "\xF0\x9F\x87\xA9", "\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xA9", "\r",
          "\n", "\xF0\x9F\x91\xA8", "\xE2\x80\x8D", "\xF0\x9F\x91\xA9", "z"})
        field.insert(piece);
    // a, é, 🇩🇪, 🇩, CR LF, 👨‍👩, z
    EXPECT_EQ(field.characterCount(), 7);
    EXPECT_EQ(field.length(), 12);
    EXPECT_EQ(field.codePointOffset(2), 3);
    EXPECT_EQ(field.characterIndex(field.length()), 7);

    field.backspace(); // z
    field.backspace(); // the family
    EXPECT_EQ(field.characterCount(), 5);
    EXPECT_EQ(field.text(), "ae\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xA9\r\n");

    field.moveCaret(1);
    field.insert("x"); // in the middle: counted again from scratch
    EXPECT_EQ(field.text({0, 3}), "axe");
    EXPECT_EQ(field.characterCount(), 6);
    field.select({0, 2});
    field.backspace();
    EXPECT_EQ(field.text({0, 2}), "e\xCC\x81");
    EXPECT_EQ(field.characterCount(), 4);

    field.setText("ab\xE2\x80\x9C");
    field.moveCaret(0);
    field.deleteForward();
    EXPECT_EQ(field.text(), "b\xE2\x80\x9C");
    EXPECT_EQ(field.text({-5, 100}), "b\xE2\x80\x9C");
    EXPECT_EQ(field.text({2, -1}), "");
    field.setText("\xff\xfe");
    EXPECT_EQ(field.text(), "\xEF\xBF\xBD\xEF\xBF\xBD");
}
