/*
 * Runs a table of X keysyms through isModifier and isDead and compares both answers with the
 * expected ones. Many rows sit at the edges of the dead keys or just beside them, where a wrong
 * range bound would show.
 */
#include "typing/Keysyms.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace tavelle;

// Every key source asks these: a key taken for a dead key is held back, a modifier passes.
TEST(Keysyms, ModifiersAndDeadKeysAreToldApartFromTheirNeighbours) {
    struct Row {
        const char* what;
        uint32_t keysym;
        bool modifier;
        bool dead;
    };
    // The dead keysyms are not one unbroken block: AccessX_Enable directly follows dead_currency,
    // and dead_greek comes later. A single range check from the first dead key to the last would
    // wrongly take in AccessX_Enable.
    const Row rows[] = {
        {"a letter", XKB_KEY_a, false, false},
        {"the apostrophe", XKB_KEY_apostrophe, false, false},
        {"Shift", XKB_KEY_Shift_L, true, false},
        {"Caps Lock", XKB_KEY_Caps_Lock, true, false},
        {"AltGr", XKB_KEY_ISO_Level3_Shift, true, false},
        {"a group switch", XKB_KEY_ISO_Next_Group, true, false},
        {"Mode_switch", XKB_KEY_Mode_switch, true, false},
        {"Num Lock", XKB_KEY_Num_Lock, true, false},
        {"BackSpace", XKB_KEY_BackSpace, false, false},
        {"the first dead key", XKB_KEY_dead_grave, false, true},
        {"dead acute", XKB_KEY_dead_acute, false, true},
        {"dead currency", XKB_KEY_dead_currency, false, true},
        {"an AccessX key between the dead keys", XKB_KEY_AccessX_Enable, false, false},
        {"dead greek", XKB_KEY_dead_greek, false, true},
        {"dead lowline", XKB_KEY_dead_lowline, false, true},
        {"the last dead key", XKB_KEY_dead_longsolidusoverlay, false, true},
        {"a pointer key after them", XKB_KEY_Pointer_Left, false, false},
        {"Compose", XKB_KEY_Multi_key, false, false},
    };
    for (const Row& row : rows) {
        // Both predicates are asked for each row, so a key that counts as both fails too.
        EXPECT_EQ(keysyms::isModifier(row.keysym), row.modifier) << row.what;
        EXPECT_EQ(keysyms::isDead(row.keysym), row.dead) << row.what;
    }
}
