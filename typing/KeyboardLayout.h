#pragma once

#include <memory>
#include <optional>
#include <string>

struct xkb_keymap;

namespace tavelle {

// An XKB layout by its rules names, e.g. {"us", "intl"} or {"de", ""}.
struct LayoutName {
    std::string layout;
    std::string variant;
    bool operator==(const LayoutName&) const = default;
};

// The keyboard the user types on. X11 and Wayland both describe keyboards as xkb keymaps.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The keymap in force now; null when unknown. The backend keeps it current across
    // keymap changes; callers take a new reference on every key press.
    virtual std::shared_ptr<xkb_keymap> keymap() = 0;
    // The rules names of the active layout (XKB group); nullopt when unknown.
    virtual std::optional<LayoutName> activeLayout() = 0;
};

} // namespace tavelle
