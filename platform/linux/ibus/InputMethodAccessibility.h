#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/Accessibility.h"

namespace tavelle {

// The focused field as the input method knows it: the surrounding text and caret the client
// reports, and its declared purpose. Answers at once; nothing here waits for the client.
class InputMethodAccessibility final : public Accessibility {
public:
    explicit InputMethodAccessibility(InputMethodFocus& focus) : focus_(focus) {}

    // The focused context, whatever the process (the engine only ever serves the focused
    // field); null when the engine has no focus.
    std::unique_ptr<AccessibleElement> focusedElement(int32_t pid, Timeout timeout) override;
    // Applications do not tell the input method their windows; the resolver then keys its
    // memory by the application.
    std::optional<std::string> focusedWindow(int32_t, Timeout) override { return std::nullopt; }

    // The role the field's purpose gives: its name and what it means for the quotes.
    static ElementRole roleFor(InputPurpose purpose);

private:
    InputMethodFocus& focus_;
};

} // namespace tavelle
