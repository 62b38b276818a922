#include "platform/linux/ibus/InputMethodKeySource.h"

#include "typing/KeyEvent.h"
#include "typing/Keysyms.h"

#include <xkbcommon/xkbcommon.h>

namespace tavelle {

uint32_t InputMethodKeySource::modifiers(uint32_t state) {
    uint32_t bits = 0;
    if (state & KeyState::shift)
        bits |= Modifier::shift;
    if (state & KeyState::lock)
        bits |= Modifier::capsLock;
    if (state & KeyState::control)
        bits |= Modifier::control;
    if (state & (KeyState::mod1 | KeyState::meta))
        bits |= Modifier::alt;
    if (state & (KeyState::mod4 | KeyState::super))
        bits |= Modifier::super;
    if (state & KeyState::mod5)
        bits |= Modifier::altGr;
    if (state & KeyState::mod2)
        bits |= Modifier::numLock;
    return bits;
}

bool InputMethodKeySource::startsSequence(uint32_t keyval) {
    return keysyms::isDead(keyval) || keyval == XKB_KEY_Multi_key;
}

std::string InputMethodKeySource::keyText(uint32_t keyval) {
    char text[16] = {};
    const int size = xkb_keysym_to_utf8(keyval, text, sizeof text);
    return size > 1 ? std::string(text, static_cast<size_t>(size - 1)) : std::string();
}

void InputMethodKeySource::caretMoved() {
    deadKeys_.reset();
    if (sink_)
        sink_->pointerDown();
}

void InputMethodKeySource::clientReset() {
    if (!focus_.isEchoOfForwardedKeys())
        caretMoved();
}

bool InputMethodKeySource::processKey(uint32_t keyval, uint32_t keycode, uint32_t state) {
    // Releases, and keys while nobody listens, go to the client as they are.
    if (!sink_ || (state & KeyState::release) || keysyms::isModifier(keyval))
        return false;
    focus_.nextKey();

    KeyEvent event;
    event.keysym = keyval;
    event.keycode = keycode + xkbKeycodeOffset;
    event.modifiers = modifiers(state);
    event.pid = focus_.pid();
    event.isOwn = state & KeyState::forwarded;
    event.delivery = KeyDelivery::held;
    if (InputContext* context = focus_.context()) {
        const InputPurpose purpose = context->purpose();
        event.isSecureInput = purpose == InputPurpose::password || purpose == InputPurpose::pin;
    }
    if (event.isOwn)
        return false;

    const std::string own = keyText(keyval);
    const bool printable =
        !own.empty() && static_cast<unsigned char>(own[0]) >= 0x20 && own != "\x7f";
    const bool shortcut = event.modifiers & (Modifier::control | Modifier::alt | Modifier::super);
    if (shortcut || !(printable || startsSequence(keyval))) {
        // Return, Tab, arrows, shortcuts: a pending dead key is dropped, as applications do.
        deadKeys_.reset();
        event.text = own;
        return sink_->keyDown(event) == KeyVerdict::swallow;
    }

    const bool composed = deadKeys_.isPending() || startsSequence(keyval);
    // By the keysym the client made of the key: the keycode may be one another program typed
    // it on (a spare keycode), which the engine's layout does not know.
    event.text = deadKeys_.translateKeysym(keyval, printable ? own : "");
    if (deadKeys_.isPending())
        return true; // the sequence goes on; nothing is typed yet
    if (sink_->keyDown(event) == KeyVerdict::swallow)
        return true;

    // The key tap lets the key's text through. After a sequence the client would type the
    // plain key, so the engine types what the sequence makes; a client that would type a
    // passed key only after the engine's later edits gets every text from the engine, in order.
    InputContext* context = focus_.context();
    if (!context || !(composed || typesPassedKeysLate(context->clientName())))
        return false;
    if (!event.text.empty())
        context->commitText(event.text);
    return true;
}

bool InputMethodKeySource::typesPassedKeysLate(std::string_view clientName) {
    // Qt's module queues a passed key behind the window system's events when the engine's
    // answer arrives, while it applies committed text at once.
    // Tavelle as KWin's own input method ("wayland-input-method"): KWin does not order keys
    // handed back with committed text.
    return clientName == "QIBusInputContext" || clientName.starts_with("gtk4-im") ||
           clientName == "wayland-input-method";
}

} // namespace tavelle
