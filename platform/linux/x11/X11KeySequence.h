#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace tavelle {

// The key events that type a run of characters through the user's own keyboard with exactly
// the modifier state each one needs, whatever the user holds: a held Shift is released around
// a character that needs none and pressed again after, Caps Lock is switched off around
// letters and on again, Shift is pressed for a capital. Keys of the user's that were taken out
// of the server's queue to let the characters go first follow them, as the user typed them.
class X11KeySequence {
public:
    // The key of one character: the level it needs (Shift or not) in the keymap's first group.
    struct Key {
        uint32_t keycode = 0;
        bool shift = false;
        bool cased = false; // Caps Lock would change it
    };
    struct Event {
        uint32_t keycode = 0;
        bool press = true;
        int replayed = -1; // the index of the replayed key it posts again, if it does
        bool operator==(const Event& other) const {
            return keycode == other.keycode && press == other.press;
        }
    };
    struct Modifiers {
        std::set<uint32_t> modifierKeycodes; // every keycode that carries a modifier
        std::set<uint32_t> shiftKeycodes;    // those that carry Shift
        uint32_t shiftKeycode = 0;           // the one to press for a capital
        uint32_t capsLockKeycode = 0;        // 0: the keymap has none
    };
    struct State {
        std::set<uint32_t> down; // keys the keyboard holds down now
        bool capsLock = false;
        // Modifier keys the synthetic device may still believe pressed (pressed there to give
        // the user back a Shift that was then let go on another device).
        std::set<uint32_t> stale;
    };

    // `replay`: keys of the user's, in the order the server saw them, already applied to the
    // modifier state in `state`; they are posted again after the characters.
    // `replayFrom`, when given, receives the index of the first event of the replayed part.
    static std::vector<Event> build(const std::vector<Key>& keys, const std::vector<Event>& replay,
                                    const Modifiers& modifiers, const State& state,
                                    size_t* replayFrom = nullptr);
    // The modifier keys the events leave pressed by the synthetic device.
    static std::set<uint32_t> leftPressed(const std::vector<Event>& events,
                                          const Modifiers& modifiers);
};

} // namespace tavelle
