#include "platform/linux/ibus/InputMethodAccessibility.h"

#include "core/Unicode.h"

#include <algorithm>

namespace tavelle {

namespace {

// A snapshot of the field taken when the key arrived: the client reported it before the key.
class SurroundingElement final : public AccessibleElement {
public:
    SurroundingElement(ElementRole role, std::optional<SurroundingText> surrounding)
        : role_(std::move(role)), surrounding_(std::move(surrounding)) {}

    std::optional<ElementRole> role(Timeout) override { return role_; }
    std::optional<TextRange> selection(Timeout) override {
        if (!surrounding_)
            return std::nullopt;
        const auto [start, end] = std::minmax(surrounding_->cursor, surrounding_->anchor);
        return TextRange{start, int64_t(end) - int64_t(start)};
    }
    std::optional<std::string> text(TextRange range, Timeout) override {
        if (!surrounding_ || range.location < 0 || range.length < 0)
            return std::nullopt;
        const std::string_view all = surrounding_->text;
        const size_t from = unicode::codePointOffset(all, range.location);
        const size_t to = unicode::codePointOffset(all, range.location + range.length);
        return std::string(all.substr(from, to - from));
    }
    // The client may report only a part of the field.
    std::optional<int64_t> characterCount(Timeout) override { return std::nullopt; }
    std::optional<std::string> placeholder(Timeout) override { return std::nullopt; }

private:
    ElementRole role_;
    std::optional<SurroundingText> surrounding_;
};

} // namespace

ElementRole InputMethodAccessibility::roleFor(InputPurpose purpose) {
    ElementRole role;
    role.name = "text";
    switch (purpose) {
    case InputPurpose::password:
        role.subrole = "password";
        role.isPassword = true;
        break;
    case InputPurpose::pin:
        role.subrole = "pin";
        role.isPassword = true;
        break;
    case InputPurpose::terminal:
        role.subrole = "terminal";
        role.isTerminal = true;
        break;
    case InputPurpose::url:
        role.subrole = "url";
        role.isURLField = true;
        break;
    case InputPurpose::email:
        role.subrole = "email";
        role.isURLField = true;
        break;
    default:
        break;
    }
    return role;
}

std::unique_ptr<AccessibleElement> InputMethodAccessibility::focusedElement(int32_t, Timeout) {
    InputContext* context = focus_.context();
    if (!context)
        return nullptr;
    const ElementRole role = roleFor(context->purpose());
    // Nothing of a secret field is read, not even into the snapshot.
    std::optional<SurroundingText> surrounding;
    if (!role.isPassword)
        surrounding = context->surroundingText();
    return std::make_unique<SurroundingElement>(role, std::move(surrounding));
}

} // namespace tavelle
