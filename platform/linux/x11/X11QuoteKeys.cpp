/*
 * Works out which pairs of keycode and core modifier mask give a straight quote or BackSpace by
 * trying them on an xkb state. find() and findBackspace() hand combinations() a test on the
 * keysym, which answers nullopt for an unwanted key and otherwise whether it is a dead key.
 * combinations() runs that test over the modifier combinations, layouts and keycodes, then sorts
 * and merges the hits into one grab per pair.
 */
#include "platform/linux/x11/X11QuoteKeys.h"

#include "typing/Keysyms.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

bool isStraightQuote(xkb_keysym_t keysym) {
    return keysym == XKB_KEY_apostrophe || keysym == XKB_KEY_quotedbl;
}

// Starts from a fresh compose state, so earlier keys have no influence. A sequence that is still
// unfinished or was cancelled after the second keysym gives an empty string.
std::string composed(xkb_compose_table* table, xkb_keysym_t first, xkb_keysym_t second) {
    std::unique_ptr<xkb_compose_state, void (*)(xkb_compose_state*)> state(
        xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS), xkb_compose_state_unref);
    if (!state)
        return {};
    xkb_compose_state_feed(state.get(), first);
    xkb_compose_state_feed(state.get(), second);
    if (xkb_compose_state_get_status(state.get()) != XKB_COMPOSE_COMPOSED)
        return {};
    char text[16] = {};
    const int size = xkb_compose_state_get_utf8(state.get(), text, sizeof text);
    // xkb returns the length the whole text needs, even when it had to cut it; a size of 16 or
    // more therefore means a truncated buffer and counts as no text.
    return size > 0 && static_cast<size_t>(size) < sizeof text ? std::string(text, size)
                                                               : std::string();
}

} // namespace

bool X11QuoteKeys::deadKeyMakesQuote(uint32_t keysym, xkb_compose_table* compose) {
    // Without a compose table no dead key qualifies, and find() still returns the plain quotes.
    if (!compose || !keysyms::isDead(keysym))
        return false;
    for (xkb_keysym_t next : {xkb_keysym_t(XKB_KEY_space), xkb_keysym_t(keysym)}) {
        const std::string text = composed(compose, keysym, next);
        if (text == "'" || text == "\"")
            return true;
    }
    return false;
}

std::vector<X11QuoteKeys::Grab> X11QuoteKeys::find(xkb_keymap* keymap, xkb_compose_table* compose,
                                                   const std::function<bool(uint32_t)>& skip) {
    return combinations(keymap, skip, [&](uint32_t keysym) -> std::optional<bool> {
        const bool dead = deadKeyMakesQuote(keysym, compose);
        // A plain quote returns false, which is still a value: the key is wanted, but is not a
        // dead key.
        if (isStraightQuote(keysym) || dead)
            return dead;
        return std::nullopt;
    });
}

std::vector<X11QuoteKeys::Grab>
X11QuoteKeys::findBackspace(xkb_keymap* keymap, const std::function<bool(uint32_t)>& skip) {
    return combinations(keymap, skip, [](uint32_t keysym) -> std::optional<bool> {
        if (keysym == XKB_KEY_BackSpace)
            return false;
        return std::nullopt;
    });
}

std::vector<X11QuoteKeys::Grab>
X11QuoteKeys::combinations(xkb_keymap* keymap, const std::function<bool(uint32_t)>& skip,
                           const std::function<std::optional<bool>(uint32_t)>& wanted) {
    std::vector<Grab> grabs;
    if (!keymap)
        return grabs;
    // Core modifier bit i is the xkb real modifier of the same name.
    static constexpr std::array<const char*, 8> coreNames{"Shift", "Lock", "Control", "Mod1",
                                                          "Mod2",  "Mod3", "Mod4",    "Mod5"};
    std::array<xkb_mod_index_t, 8> index{};
    for (size_t i = 0; i < coreNames.size(); ++i)
        index[i] = xkb_keymap_mod_get_index(keymap, coreNames[i]);
    auto xkbMask = [&](uint32_t core) {
        uint32_t mask = 0;
        // A modifier the keymap does not know is dropped from the mask; the limit of 32 keeps the
        // shift defined.
        for (size_t i = 0; i < index.size(); ++i)
            if ((core & (1u << i)) && index[i] != XKB_MOD_INVALID && index[i] < 32)
                mask |= 1u << index[i];
        return mask;
    };
    // Shift, Lock, Mod2 (NumLock), Mod3, Mod5 (AltGr): the modifiers a quote may be typed with.
    static constexpr std::array<uint32_t, 5> typingBits{1u << 0, 1u << 1, 1u << 4, 1u << 5,
                                                        1u << 7};
    // Lock and Mod2 are given to xkb as locked modifiers, the others as held down.
    constexpr uint32_t lockingBits = (1u << 1) | (1u << 4);

    std::unique_ptr<xkb_state, void (*)(xkb_state*)> state(xkb_state_new(keymap), xkb_state_unref);
    if (!state)
        return grabs;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    // The core protocol has keycodes 8 to 255, while an xkb keymap may go beyond them.
    const xkb_keycode_t first = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), 8);
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    // The bits of combo pick entries of typingBits, 32 combinations in all: combo 17 (bits 0 and
    // 4) gives core 0x81, Shift with Mod5.
    for (uint32_t combo = 0; combo < (1u << typingBits.size()); ++combo) {
        uint32_t core = 0;
        for (size_t b = 0; b < typingBits.size(); ++b)
            if (combo & (1u << b))
                core |= typingBits[b];
        const uint32_t mask = xkbMask(core);
        const uint32_t locked = xkbMask(core & lockingBits);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            // Replaces the modifiers and layout of the state as a whole, so one state serves all
            // rounds and nothing carries over from the last.
            xkb_state_update_mask(state.get(), mask & ~locked, 0, locked, 0, 0, layout);
            for (xkb_keycode_t key = first; key <= last; ++key) {
                // An empty skip function leaves nothing out; calling it would throw.
                if (skip && skip(key))
                    continue;
                const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), key);
                if (const std::optional<bool> dead = wanted(keysym))
                    grabs.push_back(Grab{key, core, *dead});
            }
        }
    }
    // Sorting puts the same keycode and mask found in several layouts side by side, which the
    // merge below relies on as it looks back one entry only.
    std::sort(grabs.begin(), grabs.end());
    // One grab per key and mask; a dead key in one group and a quote in another stay a dead key.
    std::vector<Grab> unique;
    for (const Grab& grab : grabs) {
        if (!unique.empty() && unique.back().keycode == grab.keycode &&
            unique.back().modifiers == grab.modifiers) {
            // For example {48, 0, false} and {48, 0, true} end as the single grab {48, 0, true}.
            unique.back().isDeadKey = unique.back().isDeadKey || grab.isDeadKey;
            continue;
        }
        unique.push_back(grab);
    }
    return unique;
}

} // namespace tavelle
