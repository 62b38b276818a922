/*
 * Keeps the text as code points, beside a cached list of where each user-perceived character
 * starts, so positions can be counted both ways. Edits at the end of the text update a valid list
 * in place; other edits mark it stale, and starts() rebuilds it on next use. UTF-8 is decoded on
 * the way in and encoded on the way out. The selection start never lies after the caret, and both
 * stay within the text.
 */
#include "platform/fake/FakeTextField.h"

#include "core/Unicode.h"

#include <algorithm>
#include <unicode/uchar.h>
#include <vector>

namespace tavelle {

namespace {

// Whether `next` typed after `previous` might join its character (grapheme cluster break
// properties); when it cannot, it starts a character of its own without segmenting.
bool mayJoin(char32_t previous, char32_t next) {
    // These classes can attach to what comes before, as U+0301 does to "e". A true that turns out
    // not to join costs only a new segmentation.
    switch (u_getIntPropertyValue(static_cast<UChar32>(next), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_ZWJ:
    case U_GCB_SPACING_MARK:
    case U_GCB_REGIONAL_INDICATOR:
    case U_GCB_L:
    case U_GCB_V:
    case U_GCB_T:
    case U_GCB_LV:
    case U_GCB_LVT:
        return true;
    default:
        break;
    }
    // These act on what follows them: CR takes a following LF into its character.
    switch (u_getIntPropertyValue(static_cast<UChar32>(previous), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_PREPEND:
    case U_GCB_ZWJ:
    case U_GCB_CR:
        return true;
    default:
        return false;
    }
}

std::u32string decode(std::string_view utf8) {
    if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80)
        return std::u32string(1, static_cast<char32_t>(utf8[0]));
    const std::string clean = unicode::sanitized(utf8);
    std::u32string out;
    out.reserve(clean.size());
    for (size_t i = 0; i < clean.size();) {
        const auto c = static_cast<unsigned char>(clean[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The lead byte gives the top bits and each further byte six more. For "é", C3 A9: 0xC3 &
        // 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
        char32_t scalar = length == 1   ? c
                          : length == 2 ? c & 0x1F
                          : length == 3 ? c & 0x0F
                                        : c & 0x07;
        for (int k = 1; k < length && i + k < clean.size(); ++k)
            scalar = (scalar << 6) | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
        out.push_back(scalar);
        i += static_cast<size_t>(length);
    }
    return out;
}

// The reverse of decode(): U+20AC takes the three-byte branch and gives E2 82 AC.
void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

FakeTextField::FakeTextField(std::string_view text) {
    setText(text);
}

std::string FakeTextField::text() const {
    return text(TextRange{0, length()});
}

std::string FakeTextField::text(TextRange range) const {
    // The end is counted from the location as given, before clamping: {-2, 5} reads [0, 3), and
    // {3, 10} on five code points reads [3, 5). A negative length reads nothing.
    const int64_t from = std::clamp<int64_t>(range.location, 0, length());
    const int64_t to =
        std::clamp<int64_t>(range.location + std::max<int64_t>(range.length, 0), from, length());
    std::string out;
    out.reserve(static_cast<size_t>(to - from));
    for (int64_t i = from; i < to; ++i)
        encode(text_[static_cast<size_t>(i)], out);
    return out;
}

void FakeTextField::setText(std::string_view text) {
    text_ = decode(text);
    caret_ = selectionStart_ = length();
    changed();
}

const std::vector<int64_t>& FakeTextField::starts() const {
    if (!startsValid_) {
        starts_.clear();
        resegmentTail(0);
        startsValid_ = true;
    }
    return starts_;
}

// Appends to starts_, so the caller must first drop the entries at or after from, and from must be
// the start of a character. "e", U+0301, "x" from 0 adds 0 and 2.
void FakeTextField::resegmentTail(int64_t from) const {
    std::string utf8;
    for (size_t i = static_cast<size_t>(from); i < text_.size(); ++i)
        encode(text_[i], utf8);
    const SegmentedText characters(utf8);
    int64_t at = from;
    for (size_t i = 0; i < characters.size(); ++i) {
        starts_.push_back(at);
        // Decoded again to advance in code points; the segments are measured in bytes.
        at += static_cast<int64_t>(decode(characters.character(i)).size());
    }
}

int64_t FakeTextField::characterCount() const {
    return static_cast<int64_t>(starts().size());
}

int64_t FakeTextField::characterIndex(int64_t codePoint) const {
    const auto& all = starts();
    // A position inside a character counts as the next one: with starts {0, 2}, position 1 gives
    // 1. The end of the text gives characterCount().
    return std::lower_bound(all.begin(), all.end(), codePoint) - all.begin();
}

int64_t FakeTextField::codePointOffset(int64_t characterIndex) const {
    const auto& all = starts();
    if (characterIndex <= 0)
        return 0;
    // The count itself maps to the end of the text, the counterpart of characterIndex().
    if (characterIndex >= static_cast<int64_t>(all.size()))
        return length();
    return all[static_cast<size_t>(characterIndex)];
}

void FakeTextField::select(TextRange range) {
    selectionStart_ = std::clamp<int64_t>(range.location, 0, length());
    // A negative length collapses the selection at its start.
    caret_ = std::clamp<int64_t>(range.location + range.length, selectionStart_, length());
}

void FakeTextField::moveCaret(int64_t position) {
    caret_ = selectionStart_ = std::clamp<int64_t>(position, 0, length());
}

void FakeTextField::deleteSelection() {
    // Returning before changed() keeps the list valid, so typing at the end need not segment the
    // whole text again.
    if (caret_ == selectionStart_)
        return;
    changed();
    text_.erase(static_cast<size_t>(selectionStart_),
                static_cast<size_t>(caret_ - selectionStart_));
    caret_ = selectionStart_;
}

void FakeTextField::insert(std::string_view utf8) {
    deleteSelection();
    const std::u32string inserted = decode(utf8);
    // Taken after the selection is gone and before the text grows; at any other moment the
    // comparison would answer wrongly.
    const bool atEnd = caret_ == length();
    text_.insert(static_cast<size_t>(caret_), inserted);
    // One code point that cannot join is a character of its own, starting at the caret.
    if (atEnd && startsValid_ && inserted.size() == 1 &&
        (caret_ == 0 || !mayJoin(text_[static_cast<size_t>(caret_ - 1)], inserted[0]))) {
        starts_.push_back(caret_);
    } else if (atEnd && startsValid_) {
        // Appending can only change where the last character ends.
        const int64_t from = starts_.empty() ? 0 : starts_.back();
        // resegmentTail() adds this start again: when U+0301 follows an "e" at 4, the list still
        // ends in 4.
        if (!starts_.empty())
            starts_.pop_back();
        resegmentTail(from);
    } else {
        changed();
    }
    caret_ += static_cast<int64_t>(inserted.size());
    selectionStart_ = caret_;
}

int64_t FakeTextField::previousBoundary(int64_t position) const {
    // A grapheme is short: segment a little window before the position.
    const int64_t from = std::max<int64_t>(0, position - 32);
    const std::u32string window =
        text_.substr(static_cast<size_t>(from), static_cast<size_t>(position - from));
    std::string utf8;
    for (char32_t c : window)
        encode(c, utf8);
    const SegmentedText characters(utf8);
    if (characters.empty())
        return position;
    // Only the last segment counts, so a window that opens in the middle of a character does no
    // harm further on. In "a", "e", U+0301 the last has two code points, so position 3 gives 1.
    const std::u32string last = decode(characters.character(characters.size() - 1));
    return position - static_cast<int64_t>(last.size());
}

void FakeTextField::backspace() {
    if (caret_ > selectionStart_) {
        deleteSelection();
        return;
    }
    if (caret_ == 0)
        return;
    int64_t from;
    // The caret is past 0 here, so a valid list has a last entry. Removing it leaves the earlier
    // starts as they were.
    if (caret_ == length() && startsValid_) {
        from = starts_.back();
        starts_.pop_back();
    } else {
        from = previousBoundary(caret_);
        changed();
    }
    text_.erase(static_cast<size_t>(from), static_cast<size_t>(caret_ - from));
    caret_ = selectionStart_ = from;
}

void FakeTextField::deleteForward() {
    if (caret_ > selectionStart_) {
        deleteSelection();
        return;
    }
    if (caret_ < length()) {
        text_.erase(static_cast<size_t>(caret_), 1);
        changed();
    }
}

} // namespace tavelle
