#pragma once

#include <X11/Xlib.h>
#include <cstdint>
#include <memory>

struct xkb_keymap;

namespace tavelle {

// What the grab thread hands to the main thread, in server order.
struct X11KeyItem {
    enum class Kind { press, release, pointer, held, deadKeyLapsed, keymap, lost };
    Kind kind = Kind::press;
    uint32_t keycode = 0;
    uint32_t coreState = 0;
    uint64_t id = 0;
    Window window = None;
    uint64_t focusSerial = 0;   // changes whenever the focus moved, even to a reused window id
    bool isDeadKey = false;     // a held dead key that may become a quote
    bool completes = false;     // the held key that follows such a dead key
    bool isSecureInput = false; // another client holds the keyboard (a password prompt)
    uint64_t keymapChanges = 0; // for a keymap item: the changes seen up to it
    std::shared_ptr<xkb_keymap> keymap =
        nullptr; // for a keymap item: the keymap then (main thread's)
};

} // namespace tavelle
