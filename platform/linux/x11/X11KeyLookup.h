#pragma once

#include "platform/linux/x11/X11KeySequence.h"

#include <X11/Xlib.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavelle {

// A copy of the core keymap, read at once, and the key that types a keysym in it: the first
// group's first two levels (the group and the other modifiers are set around the key).
class X11KeyLookup {
public:
    void read(Display* core);
    void clear();

    int minKeycode() const { return minKeycode_; }
    int maxKeycode() const { return maxKeycode_; }
    int perKeycode() const { return perKeycode_; }
    // The keysyms of a keycode, one per column; empty outside the keymap.
    std::vector<unsigned long> symsOf(int keycode) const;
    const X11KeySequence::Modifiers& modifiers() const { return modifiers_; }

    // The key that types `keysym`, compared as characters (xkbcommon names “ by its legacy
    // keysym, a keymap may use either); keycodes for which skip() is true, keypad keys and
    // modifiers are left out.
    std::optional<X11KeySequence::Key> find(uint32_t keysym,
                                            const std::function<bool(uint32_t)>& skip) const;

private:
    int minKeycode_ = 8, maxKeycode_ = 255, perKeycode_ = 0;
    std::vector<unsigned long> map_;
    X11KeySequence::Modifiers modifiers_;
};

} // namespace tavelle
