/*
 * Classifies keysyms by numeric ranges, both ends included, without keeping state.
 */
#include "typing/Keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace tavelle::keysyms {

bool isModifier(uint32_t keysym) {
    // Mode_switch and Num_Lock lie outside both ranges.
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
           (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Last_Group_Lock) ||
           keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

bool isDead(uint32_t keysym) {
    // One joined range would also match AccessX_Enable (0xfe70), right after dead_currency
    // (0xfe6f).
    return (keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_currency) ||
           (keysym >= XKB_KEY_dead_a && keysym <= XKB_KEY_dead_longsolidusoverlay);
}

} // namespace tavelle::keysyms
