#include "platform/linux/ibus/InputMethodInjector.h"

#include "core/Unicode.h"

#include <xkbcommon/xkbcommon.h>

namespace tavelle {

void InputMethodInjector::followKey(InputContext& context) {
    if (serial_ == focus_.keySerial())
        return;
    serial_ = focus_.keySerial();
    before_.clear();
    const std::optional<SurroundingText> surrounding = context.surroundingText();
    forwarding_ = !surrounding || keepsForwardedKeysInOrder(context.clientName());
    if (surrounding)
        before_ =
            surrounding->text.substr(0, codePointOffset(surrounding->text, surrounding->cursor));
}

bool InputMethodInjector::keepsForwardedKeysInOrder(std::string_view clientName) {
    return clientName == "gtk3-im" || clientName.starts_with("gtk3-im:");
}

bool InputMethodInjector::pressBackspace() {
    InputContext* context = focus_.context();
    if (!context)
        return false;
    followKey(*context);
    if (!forwarding_) {
        // One user-perceived character, which may be several code points.
        uint32_t count = 1;
        if (!before_.empty()) {
            const SegmentedText characters(before_);
            const std::string_view last = characters.character(characters.size() - 1);
            count = static_cast<uint32_t>(unicode::codePointCount(last));
            before_.resize(before_.size() - last.size());
        }
        context->deleteBeforeCursor(count);
        return true;
    }
    focus_.forwardedDuringKey();
    context->forwardKey(XKB_KEY_BackSpace, evdevBackspace, KeyState::forwarded);
    context->forwardKey(XKB_KEY_BackSpace, evdevBackspace, KeyState::forwarded | KeyState::release);
    return true;
}

bool InputMethodInjector::typeCharacter(std::string_view character) {
    InputContext* context = focus_.context();
    if (!context || character.empty())
        return false;
    followKey(*context);
    if (!forwarding_) {
        context->commitText(character);
        before_.append(character);
        return true;
    }
    focus_.forwardedDuringKey();
    for (size_t at = 0; at < character.size();) {
        size_t end = at + 1;
        while (end < character.size() &&
               (static_cast<unsigned char>(character[end]) & 0xC0) == 0x80)
            ++end;
        const int32_t scalar = unicode::firstScalar(character.substr(at, end - at));
        const uint32_t keyval =
            scalar < 0 ? XKB_KEY_NoSymbol : xkb_utf32_to_keysym(uint32_t(scalar));
        if (keyval == XKB_KEY_NoSymbol)
            return false;
        context->forwardKey(keyval, 0, KeyState::forwarded);
        context->forwardKey(keyval, 0, KeyState::forwarded | KeyState::release);
        at = end;
    }
    return true;
}

} // namespace tavelle
