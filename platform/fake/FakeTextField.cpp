#include "platform/fake/FakeTextField.h"

#include "core/Unicode.h"

#include <algorithm>

namespace tavelle {

namespace {

std::u32string decode(std::string_view utf8) {
    const std::string clean = unicode::sanitized(utf8);
    std::u32string out;
    out.reserve(clean.size());
    for (size_t i = 0; i < clean.size();) {
        const auto c = static_cast<unsigned char>(clean[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t scalar = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < length && i + k < clean.size(); ++k)
            scalar = (scalar << 6) | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
        out.push_back(scalar);
        i += static_cast<size_t>(length);
    }
    return out;
}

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

FakeTextField::FakeTextField(std::string_view text) { setText(text); }

std::string FakeTextField::text() const { return text(TextRange{0, length()}); }

std::string FakeTextField::text(TextRange range) const {
    const int64_t from = std::clamp<int64_t>(range.location, 0, length());
    const int64_t to = std::clamp<int64_t>(range.location + std::max<int64_t>(range.length, 0), from, length());
    std::string out;
    out.reserve(static_cast<size_t>(to - from));
    for (int64_t i = from; i < to; ++i)
        encode(text_[static_cast<size_t>(i)], out);
    return out;
}

void FakeTextField::setText(std::string_view text) {
    text_ = decode(text);
    caret_ = selectionStart_ = length();
}

void FakeTextField::select(TextRange range) {
    selectionStart_ = std::clamp<int64_t>(range.location, 0, length());
    caret_ = std::clamp<int64_t>(range.location + range.length, selectionStart_, length());
}

void FakeTextField::moveCaret(int64_t position) {
    caret_ = selectionStart_ = std::clamp<int64_t>(position, 0, length());
}

void FakeTextField::deleteSelection() {
    text_.erase(static_cast<size_t>(selectionStart_), static_cast<size_t>(caret_ - selectionStart_));
    caret_ = selectionStart_;
}

void FakeTextField::insert(std::string_view utf8) {
    deleteSelection();
    const std::u32string inserted = decode(utf8);
    text_.insert(static_cast<size_t>(caret_), inserted);
    caret_ += static_cast<int64_t>(inserted.size());
    selectionStart_ = caret_;
}

int64_t FakeTextField::previousBoundary(int64_t position) const {
    // A grapheme is short: segment a little window before the position.
    const int64_t from = std::max<int64_t>(0, position - 32);
    const std::u32string window = text_.substr(static_cast<size_t>(from), static_cast<size_t>(position - from));
    std::string utf8;
    for (char32_t c : window)
        encode(c, utf8);
    const SegmentedText characters(utf8);
    if (characters.empty())
        return position;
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
    const int64_t from = previousBoundary(caret_);
    text_.erase(static_cast<size_t>(from), static_cast<size_t>(caret_ - from));
    caret_ = selectionStart_ = from;
}

void FakeTextField::deleteForward() {
    if (caret_ > selectionStart_) {
        deleteSelection();
        return;
    }
    if (caret_ < length())
        text_.erase(static_cast<size_t>(caret_), 1);
}

} // namespace tavelle
