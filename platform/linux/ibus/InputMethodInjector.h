#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/KeyInjector.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavelle {

// Carries the key tap's edits out in the focused field. Committed text and deleted surrounding
// text take effect the moment the client hears of them, ahead of keys the engine let pass
// whose handling the client has queued; so the edit goes as forwarded keys, into that same
// queue, where the client's input module queues forwarded keys with the passed ones (GTK 3's
// does, and keeps machine-speed typing in order; GTK 4's translates forwarded keys by their
// keycode and cannot type characters that way; Qt's reorders at machine speed either way) and
// where the client offers no surrounding text to delete in. Elsewhere an edit is one deletion
// and one commit: GNOME Shell hands them on over Wayland's text-input, which applies only the
// last deletion and the last commit before the client's next state.
class InputMethodInjector final : public KeyInjector {
public:
    // Whether the application of a process reads a deletion's count that reaches it over
    // Wayland's text-input as bytes (GTK 3 does, as the protocol says; GTK 4.8 reads
    // characters).
    using ReadsBytes = std::function<bool(int32_t pid)>;

    explicit InputMethodInjector(InputMethodFocus& focus, ReadsBytes readsBytes = isGtk3Process)
        : focus_(focus), readsBytes_(std::move(readsBytes)) {}

    bool pressBackspace() override;
    bool typeCharacter(std::string_view character) override;
    Posted replaceBefore(int deletions, std::string_view insert) override;

    // The client's input module queues forwarded keys behind the keys passed before them.
    static bool keepsForwardedKeysInOrder(std::string_view clientName);
    // The client types a forwarded key by its keysym. Others type by the keycode, which a
    // character the engine forwards does not have.
    static bool typesForwardedCharacters(std::string_view clientName);

    // The client hands a deletion's count on over Wayland's text-input as it is (GNOME
    // Shell 43, and KWin from its own input method), where applications read it in units of
    // their own.
    static bool passesDeletionsOnUnconverted(std::string_view clientName);
    // A GTK 3 application under GNOME Shell 43.
    static bool isGtk3Process(int32_t pid);
    // The major version of the GTK a process has loaded, 0 for none (or no such process).
    static int gtkVersion(int32_t pid);

private:
    // The text before the caret as this key's edit leaves it, from the client's last report.
    void followKey(InputContext& context);
    // Takes the last `count` user-perceived characters off that text: the code points (or
    // bytes) they hold, one for each character beyond it.
    uint32_t takeBefore(int count, bool inBytes = false);

    InputMethodFocus& focus_;
    ReadsBytes readsBytes_;
    uint64_t serial_ = 0;
    bool forwarding_ = false;
    WipedString before_; // the field's text before the caret: wiped when it goes
};

} // namespace tavelle
