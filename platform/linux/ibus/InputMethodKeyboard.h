#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/KeyboardLayout.h"

#include <map>
#include <memory>

namespace tavelle {

// The layout of the engine serving the focused field, and its keymap compiled from the
// rules names (the desktop applies the same layout when the engine is chosen).
class InputMethodKeyboard final : public KeyboardLayout {
public:
    explicit InputMethodKeyboard(InputMethodFocus& focus) : focus_(focus) {}

    std::shared_ptr<xkb_keymap> keymap() override;
    std::optional<LayoutName> activeLayout() override;

private:
    InputMethodFocus& focus_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<xkb_keymap>> keymaps_;
};

} // namespace tavelle
