/*
 * Follows dead-key and Compose sequences with xkbcommon to find the text a press yields.
 * translate() turns a keycode into a keysym through the current keymap, translateKeysym() is given
 * one, and both pass it to feed(), which advances the Compose state. pending_ carries an open
 * sequence from one press to the next, so presses must arrive in typing order, and reset() must be
 * called when a sequence is abandoned.
 */
#include "typing/DeadKeys.h"

#include "typing/KeyEvent.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

DeadKeys::DeadKeys(KeymapProvider keymap, std::shared_ptr<xkb_compose_table> compose)
    : keymap_(std::move(keymap)), compose_(std::move(compose)),
      composeState_(nullptr, xkb_compose_state_unref), state_(nullptr, xkb_state_unref) {
    if (compose_)
        composeState_.reset(xkb_compose_state_new(compose_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
}

DeadKeys::DeadKeys(DeadKeys&&) noexcept = default;
DeadKeys& DeadKeys::operator=(DeadKeys&&) noexcept = default;
DeadKeys::~DeadKeys() = default;

uint32_t DeadKeys::modifierMask(xkb_keymap* keymap, uint32_t modifiers) {
    if (!keymap)
        return 0;
    uint32_t mask = 0;
    for (const Modifier::XkbName& name : Modifier::xkbNames) {
        if (!(modifiers & name.bit))
            continue;
        // Bit positions belong to the keymap, so they are looked up by name: with Shift at index 0
        // and Mod5 at 7, shift | altGr becomes 0x81. A modifier the keymap lacks is left out.
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name.name);
        if (index != XKB_MOD_INVALID && index < 32)
            mask |= 1u << index;
    }
    return mask;
}

xkb_state* DeadKeys::stateFor(const std::shared_ptr<xkb_keymap>& keymap) {
    // Keymaps are compared by pointer; stateKeymap_ keeps the old one alive, so a new one cannot
    // appear at the same address and be mistaken for it.
    if (keymap != stateKeymap_ || !state_) {
        state_.reset(xkb_state_new(keymap.get()));
        stateKeymap_ = keymap;
    }
    return state_.get();
}

void DeadKeys::reset() {
    pending_ = false;
    if (composeState_)
        xkb_compose_state_reset(composeState_.get());
}

std::string DeadKeys::translate(uint32_t keycode, uint32_t modifiers, uint32_t layout,
                                std::string_view typed) {
    // Outside a sequence, text passes straight through, so only a press without text can open one.
    if (!pending_ && !typed.empty())
        return std::string(typed);
    const std::shared_ptr<xkb_keymap> keymap = keymap_ ? keymap_() : nullptr;
    xkb_state* state = keymap && composeState_ ? stateFor(keymap) : nullptr;
    if (!state) {
        reset();
        return std::string(typed);
    }

    const uint32_t mask = modifierMask(keymap.get(), modifiers);
    const uint32_t lockBits = modifiers & (Modifier::capsLock | Modifier::numLock);
    const uint32_t locked = modifierMask(keymap.get(), lockBits);
    // Locks go into the locked part, held keys into the depressed part. The call sets the whole
    // state, so no modifier from an earlier press remains.
    xkb_state_update_mask(state, mask & ~locked, 0, locked, 0, 0, layout);
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state, keycode);
    if (keysym == XKB_KEY_NoSymbol) {
        reset();
        return std::string(typed);
    }

    // The layout's own text, for an event that came without one.
    auto ownText = [&] {
        if (!typed.empty())
            return std::string(typed);
        char text[64] = {};
        const int size = xkb_state_key_get_utf8(state, keycode, text, sizeof text);
        // The size excludes the final NUL and gives the full length even when the text was cut,
        // hence the check against the buffer.
        return size > 0 && static_cast<size_t>(size) < sizeof text
                   ? std::string(text, static_cast<size_t>(size))
                   : std::string();
    };
    return feed(keysym, ownText);
}

std::string DeadKeys::translateKeysym(uint32_t keysym, std::string_view typed) {
    if (!pending_ && !typed.empty())
        return std::string(typed);
    if (!composeState_ || keysym == XKB_KEY_NoSymbol) {
        reset();
        return std::string(typed);
    }
    return feed(keysym, [&] {
        if (!typed.empty())
            return std::string(typed);
        char text[64] = {};
        const int size = xkb_keysym_to_utf8(keysym, text, sizeof text);
        // xkb_keysym_to_utf8 counts the final NUL: "a" reports 2, and one byte is kept.
        return size > 1 ? std::string(text, static_cast<size_t>(size - 1)) : std::string();
    });
}

std::string DeadKeys::feed(uint32_t keysym, const std::function<std::string()>& ownText) {
    xkb_compose_state* compose = composeState_.get();
    // pending_ stays as it is, so Shift pressed between a dead key and its letter does not break
    // the sequence.
    if (xkb_compose_state_feed(compose, keysym) == XKB_COMPOSE_FEED_IGNORED)
        return pending_ ? std::string() : ownText(); // a modifier key on its own
    switch (xkb_compose_state_get_status(compose)) {
    case XKB_COMPOSE_COMPOSING:
        pending_ = true;
        return {};
    case XKB_COMPOSE_COMPOSED: {
        char text[64] = {};
        const int size = xkb_compose_state_get_utf8(compose, text, sizeof text);
        std::string result;
        if (size > 0 && static_cast<size_t>(size) < sizeof text) {
            result.assign(text, static_cast<size_t>(size));
        } else {
            // With no string, or one too long for the buffer, the text comes from the composed
            // keysym.
            const xkb_keysym_t composed = xkb_compose_state_get_one_sym(compose);
            const int length = xkb_keysym_to_utf8(composed, text, sizeof text);
            if (length > 1)
                result.assign(text, static_cast<size_t>(length - 1));
        }
        reset();
        return result;
    }
    case XKB_COMPOSE_CANCELLED:
        // The sequence does not exist; the dead key is dropped and the key keeps its text.
        reset();
        return ownText();
    case XKB_COMPOSE_NOTHING:
        break;
    }
    reset();
    return ownText();
}

} // namespace tavelle
