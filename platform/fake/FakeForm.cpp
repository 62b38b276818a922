/*
 * Simulates a form of several fields on top of a single FakeTextField. Moving focus stores the
 * live text in the field being left, then loads the next one's text and role. Tab and Shift+Tab
 * are taken from the key source and move focus around in a circle; other keys are left alone.
 */
#include "platform/fake/FakeForm.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace tavelle {

FakeForm::FakeForm(FakeTextField& field, FakeAccessibility& accessibility, FakeKeySource& keys,
                   std::vector<Field> fields)
    : field_(field), accessibility_(accessibility), keys_(keys), fields_(std::move(fields)) {
    if (fields_.empty())
        fields_.emplace_back();
    focused_ = fields_.size(); // nothing to keep from the field before
    focus(0);
    // The handler captures `this`, so the form must stay in place for as long as the key source
    // may call it.
    keys_.applicationTakes = [this](const KeyEvent& event) {
        const size_t count = fields_.size();
        if (event.keysym == XKB_KEY_Tab && !(event.modifiers & Modifier::shift)) {
            focus((focused_ + 1) % count);
            return true;
        }
        if (event.keysym == XKB_KEY_ISO_Left_Tab ||
            (event.keysym == XKB_KEY_Tab && (event.modifiers & Modifier::shift))) {
            // Adding count first keeps the unsigned value from going below zero: with 3 fields, 0
            // goes to (0 + 3 - 1) % 3 = 2.
            focus((focused_ + count - 1) % count);
            return true;
        }
        return false;
    };
}

void FakeForm::focus(size_t index) {
    if (focused_ < fields_.size())
        fields_[focused_].text = field_.text();
    focused_ = index % fields_.size();
    const Field& next = fields_[focused_];
    field_.setText(next.text);
    accessibility_.role = ElementRole{next.isPassword ? "password text" : "text", std::nullopt,
                                      next.isPassword, false};
    // Announced last, once text and role already belong to the new field.
    if (reportsFocus)
        keys_.focusChanged(next.isPassword);
}

std::string FakeForm::text(size_t index) const {
    // The stored text of the focused field is stale until focus moves, so the live field answers
    // for it. Another index out of range makes at() throw.
    return index == focused_ ? field_.text() : fields_.at(index).text;
}

} // namespace tavelle
