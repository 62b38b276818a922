#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct xkb_keymap;
struct xkb_compose_table;

namespace tavelle {

// The key combinations that can type a straight quote on a keymap: the keys and core modifier
// masks to grab so that the application waits for Tavelle's answer.
struct X11QuoteKeys {
    struct Grab {
        uint32_t keycode = 0;
        uint32_t modifiers = 0; // X core modifier mask (ShiftMask, LockMask, Mod2Mask, ...)
        bool isDeadKey = false; // a dead key that composes to a straight quote
        bool operator==(const Grab&) const = default;
        auto operator<=>(const Grab&) const = default;
    };

    // Every group and every combination of Shift, Lock, NumLock, Mod3 and AltGr; Control,
    // Alt and Super make shortcuts and are left ungrabbed. Sorted.
    // Keycodes for which skip() is true are left out (Tavelle's own spare keycodes: a core
    // grab is taken by any master keyboard, Tavelle's included).
    static std::vector<Grab> find(xkb_keymap* keymap, xkb_compose_table* compose,
                                  const std::function<bool(uint32_t)>& skip = {});

    // The same combinations for BackSpace: held while it would take a replacement back, so that
    // the take-back stays in order with the keys typed after it.
    static std::vector<Grab> findBackspace(xkb_keymap* keymap,
                                           const std::function<bool(uint32_t)>& skip = {});

    // Whether a dead keysym becomes a straight quote when Space or the same dead key follows.
    static bool deadKeyMakesQuote(uint32_t keysym, xkb_compose_table* compose);

private:
    // Every key and combination for which wanted() gives a value (whether it is a dead key).
    static std::vector<Grab>
    combinations(xkb_keymap* keymap, const std::function<bool(uint32_t)>& skip,
                 const std::function<std::optional<bool>(uint32_t)>& wanted);
};

} // namespace tavelle
