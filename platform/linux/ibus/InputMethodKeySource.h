#pragma once

#include "platform/linux/ibus/InputMethodFocus.h"
#include "typing/DeadKeys.h"
#include "typing/KeySource.h"

#include <cstdint>
#include <string_view>

namespace tavelle {

// The keyboard as an input-method engine sees it: every key of the focused field reaches the
// engine before the application and is held until the engine answers. The engine sees keys
// before composition, so dead keys and Compose sequences are completed here and their result
// is handed to the key tap as the key's text; the engine types a composed result itself.
class InputMethodKeySource final : public KeySource {
public:
    // deadKeys: the keymap of the engine's layout and the locale's Compose table.
    InputMethodKeySource(InputMethodFocus& focus, DeadKeys deadKeys)
        : focus_(focus), deadKeys_(std::move(deadKeys)) {}

    bool start(KeySink& sink) override {
        sink_ = &sink;
        return true;
    }
    void stop() override { sink_ = nullptr; }
    bool isRunning() const override { return sink_ != nullptr; }
    void resume() override {}
    // The engine needs no grant beyond being chosen as the input source.
    bool probeAccess() override { return true; }

    // A key event of the focused context (keycode as the framework gives it, the evdev code).
    // True when the engine consumed it; false lets the client handle the key as without it.
    bool processKey(uint32_t keyval, uint32_t keycode, uint32_t state);
    // The focus moved: the caret may be anywhere.
    void caretMoved();
    // The client reset the input method (GTK does on clicks, caret moves and its own
    // deletions): the caret may have moved, unless the client only handled keys the engine
    // forwarded since the last key.
    void clientReset();

    // The Modifier bits of a framework key state.
    static uint32_t modifiers(uint32_t state);
    // Dead keys and the Compose key start a sequence without typing anything.
    static bool startsSequence(uint32_t keyval);
    // The text a keyval types on its own (UTF-8); empty for keys that type none.
    static std::string keyText(uint32_t keyval);
    // The client hands a key the engine let pass to the field only after edits the engine
    // makes meanwhile (at machine speed: after the next keys' edits).
    static bool typesPassedKeysLate(std::string_view clientName);

private:
    InputMethodFocus& focus_;
    DeadKeys deadKeys_;
    KeySink* sink_ = nullptr;
};

} // namespace tavelle
