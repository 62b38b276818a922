#pragma once

#include <cstdint>
#include <string>

namespace tavelle {

// Modifier bits of a key event. Control, Alt and Super make a shortcut; AltGr (ISO Level 3)
// selects a key's third level and is the one that may turn a quote key into another character.
namespace Modifier {
inline constexpr uint32_t shift = 1u << 0;
inline constexpr uint32_t capsLock = 1u << 1;
inline constexpr uint32_t control = 1u << 2;
inline constexpr uint32_t alt = 1u << 3;
inline constexpr uint32_t super = 1u << 4;
inline constexpr uint32_t altGr = 1u << 5;
inline constexpr uint32_t numLock = 1u << 6;

// The xkb modifier behind each bit (xkbcommon's XKB_MOD_NAME_* names). AltGr is ISO Level 3,
// which evdev keymaps put on Mod5.
struct XkbName {
    uint32_t bit;
    const char* name;
};
inline constexpr XkbName xkbNames[] = {
    {shift, "Shift"}, {capsLock, "Lock"}, {control, "Control"}, {alt, "Mod1"},
    {super, "Mod4"},  {altGr, "Mod5"},    {numLock, "Mod2"},
};
} // namespace Modifier

// How a key event reaches the key tap.
enum class KeyDelivery {
    // The application has not seen the key yet; the tap's verdict passes or swallows it.
    held,
    // The application already received the key; the tap can only react to it.
    observed,
};

// One key-down as a platform backend reports it.
struct KeyEvent {
    uint32_t keysym = 0;    // X keysym the key produced under the event's modifiers and layout
    uint32_t keycode = 0;   // xkb keycode (evdev code + 8), for the dead-key translation
    uint32_t modifiers = 0; // Modifier bits held (or locked) at the event
    uint32_t layout = 0;    // index of the active keyboard layout (XKB group)
    std::string text;       // UTF-8 text the key produces by itself; empty for a dead key
    int32_t pid = 0;        // process that receives the key; 0 when unknown
    uint64_t window = 0;    // the platform's id of the window that receives it; 0 when unknown
    bool isOwn = false;     // posted by Tavelle's own injector
    // A password prompt or another client holds the keyboard for secret entry.
    bool isSecureInput = false;
    KeyDelivery delivery = KeyDelivery::observed;

    bool operator==(const KeyEvent&) const = default;
};

} // namespace tavelle
