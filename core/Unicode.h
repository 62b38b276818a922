#pragma once

#include "core/WipingAllocator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle {

// Text arrives as UTF-8 from outside; everything in the core counts user-perceived
// characters (grapheme clusters) and classifies a character by its first scalar.
namespace unicode {

// Ill-formed sequences become U+FFFD, so later passes never meet broken UTF-8.
std::string sanitized(std::string_view utf8);
// The same, appended to a string that wipes its memory: for typed text.
void appendSanitized(std::string_view utf8, WipedString& out);
bool isWellFormed(std::string_view utf8);

// First scalar of a (well-formed) UTF-8 string; -1 when empty.
int32_t firstScalar(std::string_view utf8);
// Every scalar of a UTF-8 string, in order; each ill-formed sequence becomes U+FFFD, as in
// sanitized().
std::vector<int32_t> scalars(std::string_view utf8);

bool isLetter(int32_t scalar);     // Alphabetic
bool isNumber(int32_t scalar);     // any Numeric_Type
bool isWhitespace(int32_t scalar); // White_Space
bool isLineBreak(int32_t scalar);  // LF VT FF CR NEL LS PS

// Whether the scalar's grapheme-break class (Other or a control) means a character boundary
// on both sides of it, except inside CR LF.
bool standsAlone(int32_t scalar);

// Canonical equivalence of two well-formed strings (NFD comparison).
bool canonicallyEqual(std::string_view a, std::string_view b);

size_t graphemeCount(std::string_view utf8);
// Code points, as accessible text and input methods count positions.
size_t codePointCount(std::string_view utf8);

} // namespace unicode

// A text cut once into grapheme clusters; every query afterwards is an index walk.
class SegmentedText {
public:
    struct Character {
        uint32_t begin; // byte offset
        uint32_t end;
        int32_t first; // first scalar
    };

    SegmentedText() = default;
    explicit SegmentedText(std::string_view utf8); // sanitizes when needed

    std::string_view utf8() const { return text_; }
    size_t size() const { return characters_.size(); }
    bool empty() const { return characters_.empty(); }
    const Character& operator[](size_t index) const { return characters_[index]; }
    std::string_view character(size_t index) const;
    // Bytes of the characters [from, to).
    std::string_view slice(size_t from, size_t to) const;

    bool isLetter(size_t index) const { return unicode::isLetter(characters_[index].first); }
    bool isNumber(size_t index) const { return unicode::isNumber(characters_[index].first); }
    bool isWhitespace(size_t index) const {
        return unicode::isWhitespace(characters_[index].first);
    }
    bool isLineBreak(size_t index) const { return unicode::isLineBreak(characters_[index].first); }
    // The character is exactly the one scalar (a CR LF pair is not a line feed).
    bool is(size_t index, int32_t scalar) const {
        const Character& c = characters_[index];
        return c.first == scalar && c.end - c.begin == scalarLength(scalar);
    }
    bool is(size_t index, std::string_view character) const { return this->character(index) == character; }

private:
    static uint32_t scalarLength(int32_t scalar) {
        return scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
    }

    WipedString text_; // typed text among it: wiped when it goes
    std::vector<Character> characters_;
};

} // namespace tavelle
