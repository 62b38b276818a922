/*
 * Builds the key events of typed text by searching a keymap backwards, from a keysym to a key, and
 * then asking xkb which text that key gives. type() splits text into characters, and character()
 * turns each into a key() event when that event's text matches exactly. Otherwise the event
 * carries the character itself as text. The search and the text both use the keymap's first
 * layout.
 */
#include "platform/fake/FakeKeyboard.h"

#include "core/Unicode.h"
#include "typing/DeadKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

// A key and the modifiers to hold while pressing it.
struct Found {
    xkb_keycode_t keycode = 0;
    uint32_t modifiers = 0;
};

// Modifier bits of an xkb mask, for the modifiers a level needs.
uint32_t modifiersOf(xkb_keymap* keymap, xkb_mod_mask_t mask) {
    uint32_t modifiers = 0;
    // A modifier the keymap lacks has mask 0, and (mask & 0) == 0 would match everything, hence
    // the test of m itself.
    for (uint32_t bit : {Modifier::shift, Modifier::capsLock, Modifier::altGr, Modifier::numLock,
                         Modifier::control, Modifier::alt, Modifier::super})
        if (const uint32_t m = DeadKeys::modifierMask(keymap, bit); m && (mask & m) == m)
            modifiers |= bit;
    return modifiers;
}

std::optional<Found> findKey(xkb_keymap* keymap, xkb_keysym_t keysym) {
    // Both loops stop at the first hit, so the lowest keycode wins, and on that key the lowest
    // level.
    std::optional<Found> best;
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap), max = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t key = min; key <= max && !best; ++key) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
        for (xkb_level_index_t level = 0; level < levels && !best; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
            if (count != 1 || syms[0] != keysym)
                continue;
            xkb_mod_mask_t masks[8];
            const size_t n = xkb_keymap_key_get_mods_for_level(keymap, key, 0, level, masks, 8);
            // With no mask returned, masks[0] would be read uninitialised.
            if (n == 0)
                continue;
            // The simplest mask that reaches the level (no Caps Lock when Shift will do).
            xkb_mod_mask_t mask = masks[0];
            for (size_t i = 1; i < n; ++i)
                if (__builtin_popcount(masks[i]) < __builtin_popcount(mask))
                    mask = masks[i];
            best = Found{key, modifiersOf(keymap, mask)};
        }
    }
    return best;
}

std::string textOf(xkb_keysym_t keysym) {
    char text[16] = {};
    const int length = xkb_keysym_to_utf8(keysym, text, sizeof text);
    // Control keysyms (BackSpace, Escape) make control characters; keys without text give none.
    if (length <= 1 || static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7f) {
        // Return and Tab also give characters below 0x20, but they do type something.
        if (keysym == XKB_KEY_Return || keysym == XKB_KEY_Tab)
            return keysym == XKB_KEY_Return ? "\r" : "\t";
        return {};
    }
    // The length from xkb counts the closing NUL: "a" returns 2, which leaves 1 byte.
    return std::string(text, static_cast<size_t>(length - 1));
}

} // namespace

KeyEvent FakeKeyboard::key(uint32_t keysym, uint32_t extraModifiers) const {
    KeyEvent event;
    event.keysym = keysym;
    event.pid = pid;
    event.modifiers = extraModifiers;
    if (keymap_) {
        if (auto found = findKey(keymap_.get(), keysym)) {
            event.keycode = found->keycode;
            event.modifiers |= found->modifiers;
            xkb_state* state = xkb_state_new(keymap_.get());
            // The modifiers go in as held down, with layout 0, the one findKey() searched.
            const uint32_t mask = DeadKeys::modifierMask(keymap_.get(), event.modifiers);
            xkb_state_update_mask(state, mask, 0, 0, 0, 0, 0);
            char text[16] = {};
            xkb_state_key_get_utf8(state, found->keycode, text, sizeof text);
            xkb_state_unref(state);
            event.text = text;
            // xkb can give a control character for Ctrl with a letter; a shortcut carries no text
            // here.
            if (event.modifiers & (Modifier::control | Modifier::alt | Modifier::super))
                event.text.clear();
            return event;
        }
    }
    event.text = textOf(keysym);
    return event;
}

KeyEvent FakeKeyboard::character(std::string_view character) const {
    const int32_t first = unicode::firstScalar(character);
    const auto lead = character.empty() ? 0 : static_cast<unsigned char>(character[0]);
    // The first byte tells how long one scalar is. "é" starts with 0xC3, so 2 bytes are expected
    // and it is single; "e" with a combining accent has 3 bytes where 1 is expected, so it is not.
    const size_t scalarLength = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const bool single = first >= 0 && character.size() == scalarLength;
    // "\r\n" arrives as one character and becomes one Return that keeps both bytes as its text.
    if (first == '\n' || first == '\r') {
        KeyEvent event = key(XKB_KEY_Return);
        event.text = std::string(character);
        return event;
    }
    if (first == '\t') {
        KeyEvent event = key(XKB_KEY_Tab);
        event.text = "\t";
        return event;
    }
    if (single) {
        KeyEvent event = key(xkb_utf32_to_keysym(static_cast<uint32_t>(first)));
        // The key found may still give other text than asked for; it is then not used.
        if (event.text == character)
            return event;
    }
    // A character no key produces: typed as text, as an input method would commit it.
    KeyEvent event;
    event.keysym = first >= 0 ? xkb_utf32_to_keysym(static_cast<uint32_t>(first)) : 0;
    event.text = std::string(character);
    event.pid = pid;
    return event;
}

std::vector<KeyEvent> FakeKeyboard::type(std::string_view text) const {
    std::vector<KeyEvent> events;
    const SegmentedText characters(text);
    events.reserve(characters.size());
    for (size_t i = 0; i < characters.size(); ++i)
        events.push_back(character(characters.character(i)));
    return events;
}

} // namespace tavelle
