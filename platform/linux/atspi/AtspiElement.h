#pragma once

#include "platform/linux/atspi/AtspiCaretText.h"
#include "typing/Accessibility.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiText AtspiText;

namespace tavelle {

class AtspiUnresponsiveApps;
struct AtspiCallTime;

// One element of an application over AT-SPI, read within each call's time: its role, its
// selection and text, its character count and placeholder. A read for an application that
// stopped answering returns at once. In a rich-text field whose caret is inside one of its
// elements (AtspiCaretText) positions count from the start of the text gathered before that
// element: a read of the selection finds them anew, and the reads of text after it use them.
class AtspiElement final : public AccessibleElement {
public:
    // Which elements are search fields, by identity: what the reader remembers of them.
    using SearchBoxes = std::unordered_map<std::string, bool>;
    static constexpr size_t searchBoxLimit = 256;

    AtspiElement(AtspiUnresponsiveApps& unresponsive, int32_t pid, AtspiAccessible* object,
                 SearchBoxes* searchBoxes = nullptr);
    ~AtspiElement() override;
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;

    std::optional<ElementRole> role(Timeout timeout) override;
    std::optional<TextRange> selection(Timeout timeout) override;
    std::optional<std::string> text(TextRange range, Timeout timeout) override;
    std::optional<int64_t> characterCount(Timeout timeout) override;
    std::optional<std::string> placeholder(Timeout timeout) override;

    // Whether the element shows text with a caret (what a read needs).
    static bool hasText(AtspiAccessible* object);
    // An element that takes typing at a caret (an editable text, a password field, a
    // terminal): where a typing run lives. role is its AT-SPI role.
    static bool takesTyping(AtspiAccessible* object, int role);
    // The element as its application names it: the same for every object standing for it.
    static std::string identityOf(AtspiAccessible* object);

private:
    // A field for search terms, as its toolkit tells it; within the time. None when not every
    // question was answered.
    std::optional<bool> isSearchBox(const AtspiCallTime& time);
    // Its interfaces may not be known yet: asking is a call of its own.
    AtspiText* textOf(Timeout timeout, AtspiAccessible* object = nullptr);
    template <class T, class Call> std::optional<T> call(Timeout timeout, Call&& body);

    // The caret's element found by the last read of the selection, when it lies inside.
    void setCaret(std::optional<AtspiCaretText::Found> found);
    AtspiAccessible* caretElement() const { return caret_ ? caret_->leaf : object_; }
    int64_t beforeLength() const { return caret_ ? caret_->beforeLength : 0; }

    AtspiUnresponsiveApps& unresponsive_;
    int32_t pid_;
    AtspiAccessible* object_; // owned reference
    SearchBoxes* searchBoxes_;
    std::optional<AtspiCaretText::Found> caret_; // its leaf owned, never object_
};

} // namespace tavelle
