/*
 * Reads the layout from the focused context on each call and keeps one compiled keymap per layout
 * and variant; without focus there is neither.
 */
#include "platform/linux/ibus/InputMethodKeyboard.h"

#include "platform/linux/keyboard/XkbKeymaps.h"

namespace tavelle {

std::optional<LayoutName> InputMethodKeyboard::activeLayout() {
    if (InputContext* context = focus_.context())
        return context->layout();
    return std::nullopt;
}

std::shared_ptr<xkb_keymap> InputMethodKeyboard::keymap() {
    const std::optional<LayoutName> layout = activeLayout();
    if (!layout)
        return nullptr;
    auto& keymap = keymaps_[{layout->layout, layout->variant}];
    // A null entry is not final: the next call compiles again.
    if (!keymap)
        keymap = XkbKeymaps::fromNames(layout->layout, layout->variant);
    return keymap;
}

} // namespace tavelle
