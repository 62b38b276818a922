#include "platform/linux/x11/X11KeyLookup.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

void X11KeyLookup::read(Display* core) {
    XDisplayKeycodes(core, &minKeycode_, &maxKeycode_);
    int per = 0;
    const int count = maxKeycode_ - minKeycode_ + 1;
    KeySym* map = XGetKeyboardMapping(core, static_cast<KeyCode>(minKeycode_), count, &per);
    if (!map) {
        clear();
        return;
    }
    map_.assign(map, map + static_cast<size_t>(count) * per);
    perKeycode_ = per;
    XFree(map);

    modifiers_ = {};
    if (XModifierKeymap* modmap = XGetModifierMapping(core)) {
        for (int index = 0; index < 8; ++index)
            for (int k = 0; k < modmap->max_keypermod; ++k) {
                const uint32_t keycode = modmap->modifiermap[index * modmap->max_keypermod + k];
                if (keycode == 0)
                    continue;
                modifiers_.modifierKeycodes.insert(keycode);
                if (index == ShiftMapIndex)
                    modifiers_.shiftKeycodes.insert(keycode);
                const size_t offset = static_cast<size_t>(keycode - minKeycode_) * per;
                if (index == LockMapIndex && per > 0 && offset < map_.size() &&
                    map_[offset] == XK_Caps_Lock)
                    modifiers_.capsLockKeycode = keycode;
            }
        XFreeModifiermap(modmap);
    }
    const KeyCode shift = XKeysymToKeycode(core, XK_Shift_L);
    modifiers_.shiftKeycode = modifiers_.shiftKeycodes.count(shift) ? shift
                              : modifiers_.shiftKeycodes.empty()
                                  ? 0
                                  : *modifiers_.shiftKeycodes.begin();
}

void X11KeyLookup::clear() {
    map_.clear();
    perKeycode_ = 0;
    modifiers_ = {};
}

std::vector<unsigned long> X11KeyLookup::symsOf(int keycode) const {
    if (keycode < minKeycode_ || keycode > maxKeycode_ || perKeycode_ == 0)
        return {};
    const auto begin = map_.begin() + static_cast<ptrdiff_t>(keycode - minKeycode_) * perKeycode_;
    return std::vector<unsigned long>(begin, begin + perKeycode_);
}

std::optional<X11KeySequence::Key>
X11KeyLookup::find(uint32_t keysym, const std::function<bool(uint32_t)>& skip) const {
    const uint32_t point = xkb_keysym_to_utf32(keysym);
    auto same = [&](unsigned long other) {
        return other == keysym || (point != 0 && xkb_keysym_to_utf32(other) == point);
    };
    unsigned long lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    const bool cased = lower != upper;
    if (perKeycode_ < 2)
        return std::nullopt;
    for (int keycode = minKeycode_; keycode <= maxKeycode_; ++keycode) {
        const size_t offset = static_cast<size_t>(keycode - minKeycode_) * perKeycode_;
        if (skip(static_cast<uint32_t>(keycode)) || IsKeypadKey(map_[offset]) ||
            modifiers_.modifierKeycodes.count(keycode))
            continue;
        if (same(map_[offset]))
            return X11KeySequence::Key{static_cast<uint32_t>(keycode), false, cased};
        if (same(map_[offset + 1]))
            return X11KeySequence::Key{static_cast<uint32_t>(keycode), true, cased};
    }
    return std::nullopt;
}

} // namespace tavelle
