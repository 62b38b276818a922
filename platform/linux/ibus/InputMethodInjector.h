#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/KeyInjector.h"

#include <string>

namespace tavelle {

// Carries the key tap's edits out in the focused field: text is committed; deletions use the
// client's surrounding text where it has one, else forwarded BackSpace keys. Once a BackSpace
// was forwarded for a key, the characters of that edit are forwarded too, so that the client
// handles them in the same queue and in order.
class InputMethodInjector final : public KeyInjector {
public:
    explicit InputMethodInjector(InputMethodFocus& focus) : focus_(focus) {}

    bool pressBackspace() override;
    bool typeCharacter(std::string_view character) override;

private:
    // The text before the caret as this key's edit leaves it, from the client's last report.
    void followKey(InputContext& context);

    InputMethodFocus& focus_;
    uint64_t serial_ = 0;
    bool forwarding_ = false;
    std::string before_;
};

} // namespace tavelle
