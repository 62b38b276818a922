#pragma once

#include <cstdint>

namespace tavelle {

// What kind of key an X keysym (KeyEvent::keysym) names, the same for every key source.
namespace keysyms {

// Shift, Control, Caps Lock, Alt, Meta, Super, Hyper, the ISO level and group keys,
// Mode_switch and Num_Lock: keys that change what others type and type nothing themselves.
bool isModifier(uint32_t keysym);
// A dead key: it types nothing itself and changes the key after it (dead_grave to
// dead_currency, dead_a to dead_longsolidusoverlay; the AccessX keys between are not).
bool isDead(uint32_t keysym);

} // namespace keysyms

} // namespace tavelle
