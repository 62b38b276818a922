#pragma once

#include "typing/Accessibility.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle {

// A simulated text field: what an application holds, with the caret and a selection.
// Positions count code points, as the accessibility interface does.
class FakeTextField {
public:
    explicit FakeTextField(std::string_view text = {});

    std::string text() const;
    std::string text(TextRange range) const;
    int64_t length() const { return static_cast<int64_t>(text_.size()); }
    TextRange selection() const { return {selectionStart_, caret_ - selectionStart_}; }
    int64_t caret() const { return caret_; }

    void setText(std::string_view text); // caret at the end
    void select(TextRange range);
    void moveCaret(int64_t position);

    // Replaces the selection (or inserts at the caret).
    void insert(std::string_view utf8);
    // Deletes the selection, or the user-perceived character before the caret.
    void backspace();
    // Deletes the selection, or the character after the caret.
    void deleteForward();

    // The same positions counted in user-perceived characters instead of code points.
    int64_t characterCount() const;
    int64_t characterIndex(int64_t codePoint) const;
    int64_t codePointOffset(int64_t characterIndex) const;

private:
    int64_t previousBoundary(int64_t position) const;
    void deleteSelection();
    void changed() { startsValid_ = false; }
    const std::vector<int64_t>& starts() const;
    // Segments again from the last character on, after text was appended.
    void resegmentTail(int64_t from) const;

    std::u32string text_;
    mutable std::vector<int64_t> starts_; // code point index of each character's start
    mutable bool startsValid_ = true;
    int64_t selectionStart_ = 0; // selection is [selectionStart_, caret_)
    int64_t caret_ = 0;
};

} // namespace tavelle
