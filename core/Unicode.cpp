/*
 * Cleans UTF-8, classifies scalars and cuts text into grapheme clusters. SegmentedText first
 * copies its input through appendSanitized(), so later decoding meets only well-formed bytes. One
 * pass then cuts the copy scalar by scalar, and the ICU break iterator redoes that cut only when
 * some scalar fails standsAlone(). The iterator is shared within a thread and the NFD normalizer
 * across the process. When ICU can't supply them, segmentation keeps one character per scalar and
 * canonicallyEqual() accepts only identical bytes.
 */
#include "core/Unicode.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace tavelle {
namespace unicode {

namespace {

// One character break iterator per thread, created on first use: creating one costs
// far more than a whole segmentation.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failed creation is stored as null and not retried on this thread, so callers must
        // check the result.
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

// The instance belongs to ICU and must not be deleted, hence the plain pointer. Null when ICU
// could not load it.
const icu::Normalizer2* nfd() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

} // namespace

bool standsAlone(int32_t scalar) {
    // ASCII holds only controls and class Other, so the property lookup can be skipped. Beyond it,
    // U+0301 (combining acute) is class Extend and gives false.
    if (scalar < 0x80)
        return true;
    switch (u_getIntPropertyValue(scalar, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_CR:
    case U_GCB_LF:
        return true;
    default:
        return false;
    }
}

bool isWellFormed(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        // Moves i past the whole sequence, or past the ill-formed part with c negative, so the
        // loop advances either way.
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

namespace {

template <class String> void appendSanitizedTo(std::string_view utf8, String& out) {
    // ICU offsets are int32_t, so the cut must come before any cast of the size. If it splits a
    // sequence, the broken end fails the check below and becomes U+FFFD.
    if (utf8.size() > INT32_MAX)
        utf8 = utf8.substr(0, INT32_MAX);
    if (isWellFormed(utf8)) {
        out.append(utf8);
        return;
    }
    // A replacement takes three bytes and may stand for a single bad one: "a", 0xFF, "b" grows
    // from 3 bytes to 5. The reserve is therefore an estimate, and the string may still grow.
    out.reserve(out.size() + utf8.size() + 8);
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(utf8.data() + start, static_cast<size_t>(i - start));
    }
}

} // namespace

std::string sanitized(std::string_view utf8) {
    std::string out;
    appendSanitizedTo(utf8, out);
    return out;
}

void appendSanitized(std::string_view utf8, WipedString& out) {
    appendSanitizedTo(utf8, out);
}

int32_t firstScalar(std::string_view utf8) {
    if (utf8.empty())
        return -1;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(s, i, static_cast<int32_t>(utf8.size()), c);
    // An ill-formed start gives U+FFFD, which keeps -1 for the empty string alone.
    return c < 0 ? 0xFFFD : c;
}

std::vector<int32_t> scalars(std::string_view utf8) {
    if (utf8.size() > INT32_MAX)
        utf8 = utf8.substr(0, INT32_MAX);
    std::vector<int32_t> found;
    // A scalar takes at least one byte, so the byte count is an upper bound and the vector never
    // reallocates.
    found.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        found.push_back(c < 0 ? 0xFFFD : c);
    }
    return found;
}

bool isLetter(int32_t scalar) {
    // Setting bit 0x20 folds upper case onto lower: 'A' 0x41 becomes 0x61, while '@' becomes 0x60
    // and '[' 0x7B, just outside the range. The -1 that firstScalar() gives for empty text stays
    // negative and is no letter.
    if (scalar < 0x80)
        return (scalar | 0x20) >= 'a' && (scalar | 0x20) <= 'z';
    return u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC);
}

bool isNumber(int32_t scalar) {
    if (scalar < 0x80)
        return scalar >= '0' && scalar <= '9';
    // Wider than decimal digits: U+00BD (one half) counts too.
    return u_getIntPropertyValue(scalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespace(int32_t scalar) {
    if (scalar < 0x80)
        return scalar == ' ' || (scalar >= 0x09 && scalar <= 0x0D);
    return u_hasBinaryProperty(scalar, UCHAR_WHITE_SPACE);
}

bool isLineBreak(int32_t scalar) {
    switch (scalar) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    const icu::Normalizer2* normalizer = nfd();
    if (!normalizer)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString na = normalizer->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size()))),
        status);
    icu::UnicodeString nb = normalizer->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size()))),
        status);
    // ICU calls do nothing once status holds a failure, so this one check covers both
    // normalizations. U+00E9 and "e" with U+0301 both decompose to 0065 0301 and compare equal.
    return U_SUCCESS(status) && na == nb;
}

size_t graphemeCount(std::string_view utf8) { return SegmentedText(utf8).size(); }

size_t codePointCount(std::string_view utf8) {
    // Every byte but a continuation byte starts a code point.
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // "e" with U+0301 is the bytes 65 CC 81: only 81 masks to 0x80, so the count is 2, where
        // graphemeCount() gives 1.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace unicode

SegmentedText::SegmentedText(std::string_view utf8) {
    unicode::appendSanitized(utf8, text_);
    if (text_.empty())
        return;
    characters_.reserve(text_.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
    const auto length = static_cast<int32_t>(text_.size());

    // Most typed text is made of scalars that form characters on their own; only text with
    // combining marks, joiners, flags or Hangul needs the break iterator.
    bool simple = true;
    // Runs to the end even after simple turns false, because its cut is the fallback if the break
    // iterator fails.
    for (int32_t i = 0; i < length;) {
        const int32_t begin = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        simple = simple && unicode::standsAlone(c);
        // Joins CR LF: CR is stored as [0, 1) and the LF at 1 widens it to [0, 2), with first
        // still CR. The length test keeps the second LF of "\r\n\n" apart, since the pair is
        // already two bytes long.
        if (c == '\n' && !characters_.empty() && characters_.back().first == '\r' &&
            characters_.back().end == static_cast<uint32_t>(begin) &&
            characters_.back().end - characters_.back().begin == 1)
            characters_.back().end = static_cast<uint32_t>(i);
        else
            characters_.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(i), c});
    }
    if (simple)
        return;

    icu::BreakIterator* iterator = unicode::characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads text_ in place, so text_ must not change while the iterator uses it.
    // Boundaries come back as byte offsets, the same unit as begin and end.
    UText* utext = iterator ? utext_openUTF8(nullptr, text_.data(), length, &status) : nullptr;
    if (iterator && U_SUCCESS(status))
        iterator->setText(utext, status);
    // Without the break iterator every scalar stays a character of its own.
    if (iterator && U_SUCCESS(status)) {
        // Cleared only now that the iterator has accepted the text; clearing earlier would lose
        // the fallback cut.
        characters_.clear();
        int32_t begin = iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
             begin = end, end = iterator->next()) {
            int32_t at = begin;
            UChar32 c;
            U8_NEXT(bytes, at, length, c);
            characters_.push_back(
                {static_cast<uint32_t>(begin), static_cast<uint32_t>(end), c < 0 ? 0xFFFD : c});
        }
        // Drop the iterator's reference to our buffer.
        iterator->setText(icu::UnicodeString());
    }
    if (utext)
        utext_close(utext);
}

// The view points into text_ and ends with this object. The index is not checked and must be below
// size().
std::string_view SegmentedText::character(size_t index) const {
    const Character& c = characters_[index];
    return std::string_view(text_).substr(c.begin, c.end - c.begin);
}

std::string_view SegmentedText::slice(size_t from, size_t to) const {
    // An inverted or empty range, or one starting past the end, gives an empty view. As to is
    // exclusive, it may equal size().
    if (from >= to || from >= characters_.size())
        return {};
    const uint32_t begin = characters_[from].begin;
    const uint32_t end = characters_[to - 1].end;
    return std::string_view(text_).substr(begin, end - begin);
}


} // namespace tavelle
