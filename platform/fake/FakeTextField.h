#pragma once

#include "typing/Accessibility.h"

#include <cstdint>
#include <string>
#include <string_view>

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

private:
    int64_t previousBoundary(int64_t position) const;
    void deleteSelection();

    std::u32string text_;
    int64_t selectionStart_ = 0; // selection is [selectionStart_, caret_)
    int64_t caret_ = 0;
};

} // namespace tavelle
