#pragma once

#include <memory>
#include <string>

struct xkb_keymap;
struct xkb_compose_table;

namespace tavelle {

// Keymaps and Compose tables compiled by xkbcommon without a display.
struct XkbKeymaps {
    // A keymap from rules names (evdev rules, pc105), e.g. ("us", "intl"); null on failure.
    static std::shared_ptr<xkb_keymap> fromNames(const std::string& layout,
                                                 const std::string& variant = "",
                                                 const std::string& options = "");
    // The Compose table of a locale such as "en_US.UTF-8"; null when it has none.
    static std::shared_ptr<xkb_compose_table> composeTable(const std::string& locale);
    // The locale whose Compose table applications use: LC_ALL, LC_CTYPE, LANG, else "C".
    static std::string composeLocale();
};

} // namespace tavelle
