#pragma once

#include "typing/KeyEvent.h"
#include "typing/KeyboardLayout.h"

#include <X11/Xlib.h>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_state;

namespace tavelle {

// The server's keymap of the core keyboard and an xkbcommon state fed by the user's raw key
// events: the text, keysym and modifiers of each key as the focused application sees them.
// Main thread only.
class X11KeyboardLayout final : public KeyboardLayout {
public:
    X11KeyboardLayout();
    ~X11KeyboardLayout() override;

    // Reads the keymap over dpy; false when the server has no usable XKB.
    bool open(Display* dpy);
    void close();
    // After a keymap change: the new keymap, the server's locks and layout, and the keys held
    // in the events read so far.
    void refresh();

    std::shared_ptr<xkb_keymap> keymap() override { return keymap_; }
    std::optional<LayoutName> activeLayout() override;

    // A key-down under the tracked state (the key's own effect applied afterwards).
    KeyEvent press(uint32_t keycode);
    // A key-down under a modifier state reported by the server with the event itself.
    KeyEvent pressWithCoreState(uint32_t keycode, uint32_t coreState);
    void release(uint32_t keycode);
    bool isModifierKey(uint32_t keycode) const;

private:
    KeyEvent eventFrom(xkb_state* state, uint32_t keycode) const;
    void pressed(uint32_t keycode);

    Display* dpy_ = nullptr;
    int32_t device_ = -1;
    xkb_context* context_ = nullptr;
    std::shared_ptr<xkb_keymap> keymap_;
    xkb_state* state_ = nullptr;
    xkb_state* scratch_ = nullptr;
    std::bitset<256> down_; // keys pressed in the events read so far
};

} // namespace tavelle
