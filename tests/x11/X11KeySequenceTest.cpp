/*
 * Checks the list of key downs and ups that X11KeySequence::build makes from the characters to
 * type, the user's keys to replay and the current modifier state. It works on plain values, with
 * no display. The table compares whole lists, so an event that is missing, extra or out of place
 * fails its row. A separate test covers the indices that tie replayed events to their source.
 */
#include "platform/linux/x11/X11KeySequence.h"

#include <gtest/gtest.h>
#include <string>

namespace tavelle {
namespace {

using Event = X11KeySequence::Event;
using Key = X11KeySequence::Key;

constexpr uint32_t shiftL = 50, shiftR = 62, ctrl = 37, caps = 66, a = 38, b = 56, quote = 248,
                   bs = 22;

// Either Shift counts when it is already held, but only shiftKeycode is pressed when none is: a
// held shiftR serves a capital b without a new press, while with nothing held shiftL goes down and
// up around it.
X11KeySequence::Modifiers modifiers() {
    X11KeySequence::Modifiers m;
    m.modifierKeycodes = {shiftL, shiftR, ctrl, caps};
    m.shiftKeycodes = {shiftL, shiftR};
    m.shiftKeycode = shiftL;
    m.capsLockKeycode = caps;
    return m;
}

Event down(uint32_t k) {
    return {k, true};
}
Event up(uint32_t k) {
    return {k, false};
}

struct Case {
    std::string name;
    // A key is its keycode, whether it needs Shift and whether Caps Lock affects it. With Caps
    // Lock on, {a, false, true} gets it switched off and on again, while {quote, false, false}
    // does not.
    std::vector<Key> keys;
    std::vector<Event> replay;
    // Written as the keycodes held down, whether Caps Lock is on, and a last set for keys such as
    // a Shift left down by an earlier sequence.
    X11KeySequence::State state;
    std::vector<Event> wanted;
};

class KeySequence : public testing::TestWithParam<Case> {};

TEST_P(KeySequence, SetsTheModifiersEachCharacterNeedsAndGivesTheUsersBack) {
    const Case& c = GetParam();
    EXPECT_EQ(X11KeySequence::build(c.keys, c.replay, modifiers(), c.state), c.wanted);
}

// Held modifiers are let go once before the characters and given back once after them, not around
// each one. When a replay follows, its own events bring them back: the row with shiftL held has a
// single down(shiftL) after the quote, the replayed one.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeySequence,
    testing::Values(
        Case{"capital_gets_shift",
             {{b, true, true}, {a, false, true}},
             {},
             {},
             {down(shiftL), down(b), up(b), up(shiftL), down(a), up(a)}},
        Case{"held_shift_released_around_lowercase_and_restored",
             {{quote, false, false}, {a, false, true}},
             {},
             {{shiftR}, false, {}},
             {up(shiftR), down(quote), up(quote), down(a), up(a), down(shiftR)}},
        // A held Ctrl would make a shortcut of the character.
        Case{"held_ctrl_released_around_a_character",
             {{quote, false, false}, {b, true, true}},
             {},
             {{ctrl}, false, {}},
             {up(ctrl), down(quote), up(quote), down(shiftL), down(b), up(b), up(shiftL),
              down(ctrl)}},
        Case{"held_shift_serves_a_capital",
             {{b, true, true}},
             {},
             {{shiftR}, false, {}},
             {down(b), up(b)}},
        Case{"caps_lock_off_around_letters_and_on_again",
             {{a, false, true}},
             {},
             {{}, true, {}},
             {down(caps), up(caps), down(a), up(a), down(caps), up(caps)}},
        Case{"caps_lock_left_alone_for_a_quote",
             {{quote, false, false}},
             {},
             {{}, true, {}},
             {down(quote), up(quote)}},
        Case{"backspace_with_no_modifier",
             {{bs, false, false}},
             {},
             {{shiftL}, false, {}},
             {up(shiftL), down(bs), up(bs), down(shiftL)}},
        // The user's Shift went down after the held key: the characters come before it.
        Case{"replayed_keys_follow_with_the_state_they_had",
             {{quote, false, false}},
             {down(shiftL), down(b), up(b)},
             {{shiftL}, false, {}},
             {up(shiftL), down(quote), up(quote), down(shiftL), down(b), up(b)}},
        // A key still down takes no second press: it is let go first.
        Case{"replayed_press_of_a_held_key", {}, {down(a)}, {{a}, false, {}}, {up(a), down(a)}},
        // Shift given back earlier on the synthetic device, let go since on the user's own.
        Case{"stale_shift_cleared_before_pressing_it",
             {{b, true, true}},
             {},
             {{}, false, {shiftL}},
             {up(shiftL), down(shiftL), down(b), up(b), up(shiftL)}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(KeySequence, ReplayedPartIsMarkedWithTheKeyItStandsFor) {
    size_t from = 0;
    // The state says a is still down, so build() has to add a release that the replay list does
    // not contain.
    const auto events = X11KeySequence::build({{quote, false, false}}, {down(a), up(a)},
                                              modifiers(), {{a}, false, {}}, &from);
    // The quote's down and up take indices 0 and 1, so the replayed part starts at 2.
    ASSERT_EQ(from, 2u);
    ASSERT_EQ(events.size(), 5u); // quote, then: a up (still down), a down, a up
    // The added release stands for no replayed event, hence -1; the two after it carry their
    // positions in the replay list, 0 and 1.
    EXPECT_EQ(events[2].replayed, -1);
    EXPECT_EQ(events[3].replayed, 0);
    EXPECT_EQ(events[4].replayed, 1);
}

} // namespace
} // namespace tavelle
