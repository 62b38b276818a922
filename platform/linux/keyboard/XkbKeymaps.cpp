#include "platform/linux/keyboard/XkbKeymaps.h"

#include <cstdlib>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {
xkb_context* context() {
    static xkb_context* shared = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    return shared;
}
} // namespace

std::shared_ptr<xkb_keymap> XkbKeymaps::fromNames(const std::string& layout,
                                                  const std::string& variant,
                                                  const std::string& options) {
    if (!context())
        return nullptr;
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), options.c_str()};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return nullptr;
    return {keymap, xkb_keymap_unref};
}

std::shared_ptr<xkb_compose_table> XkbKeymaps::composeTable(const std::string& locale) {
    if (!context())
        return nullptr;
    xkb_compose_table* table =
        xkb_compose_table_new_from_locale(context(), locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!table)
        return nullptr;
    return {table, xkb_compose_table_unref};
}

std::string XkbKeymaps::composeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value && value[0])
            return value;
    return "C";
}

} // namespace tavelle
