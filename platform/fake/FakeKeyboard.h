#pragma once

#include "typing/KeyEvent.h"
#include "typing/KeyboardLayout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct xkb_keymap;

namespace tavelle {

// Makes the key events a user's typing produces: on a real keymap (keycode, modifiers and
// text as the X11 backend would report them), or, without one, one event per character.
class FakeKeyboard final : public KeyboardLayout {
public:
    explicit FakeKeyboard(std::shared_ptr<xkb_keymap> keymap = nullptr,
                          std::optional<LayoutName> layout = std::nullopt)
        : keymap_(std::move(keymap)), layout_(std::move(layout)) {}

    std::shared_ptr<xkb_keymap> keymap() override { return keymap_; }
    std::optional<LayoutName> activeLayout() override { return layout_; }
    void setLayout(std::shared_ptr<xkb_keymap> keymap, std::optional<LayoutName> layout) {
        keymap_ = std::move(keymap);
        layout_ = std::move(layout);
    }

    // The key that produces keysym, with the modifiers of its level; extra modifiers are
    // added. Without a key for it, a keycode-less event with the keysym's own text.
    KeyEvent key(uint32_t keysym, uint32_t extraModifiers = 0) const;
    // One key per user-perceived character.
    std::vector<KeyEvent> type(std::string_view text) const;
    // The event for one character (a grapheme) of text.
    KeyEvent character(std::string_view character) const;

    int32_t pid = 0; // stamped on every event

private:
    std::shared_ptr<xkb_keymap> keymap_;
    std::optional<LayoutName> layout_;
};

} // namespace tavelle
