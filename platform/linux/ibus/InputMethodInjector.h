#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/KeyInjector.h"

#include <string>

namespace tavelle {

// Carries the key tap's edits out in the focused field. Committed text and deleted surrounding
// text take effect the moment the client hears of them, ahead of keys the engine let pass
// whose handling the client has queued; so the edit goes as forwarded keys, into that same
// queue, where the client's input module queues forwarded keys with the passed ones (GTK 3's
// does, and keeps machine-speed typing in order; GTK 4's translates forwarded keys by their
// keycode and cannot type characters that way; Qt's reorders at machine speed either way) and
// where the client offers no surrounding text to delete in.
class InputMethodInjector final : public KeyInjector {
public:
    explicit InputMethodInjector(InputMethodFocus& focus) : focus_(focus) {}

    bool pressBackspace() override;
    bool typeCharacter(std::string_view character) override;

    // The client's input module queues forwarded keys behind the keys passed before them.
    static bool keepsForwardedKeysInOrder(std::string_view clientName);

private:
    // The text before the caret as this key's edit leaves it, from the client's last report.
    void followKey(InputContext& context);

    InputMethodFocus& focus_;
    uint64_t serial_ = 0;
    bool forwarding_ = false;
    std::string before_;
};

} // namespace tavelle
