/*
 * Plays both the key tap and the application behind it. press() asks isHeld whether the sink
 * judges a key before the field gets it or only hears of it afterwards, and deliverToApplication()
 * turns the key into an edit, a caret move or composed text. While no sink is set, keys still
 * reach the field but nothing is reported.
 */
#include "platform/fake/FakeKeySource.h"

#include "typing/Keysyms.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace tavelle {

bool FakeKeySource::start(KeySink& sink) {
    if (refusesStart || !hasAccess)
        return false;
    // Only the address is kept, so the sink must outlive its use here, until stop(). A refused
    // start leaves an earlier sink in place.
    sink_ = &sink;
    return true;
}

bool FakeKeySource::x11Holding(const FakeKeySource& source, const KeyEvent& event) {
    const bool isDeadKey = keysyms::isDead(event.keysym);
    // While a dead key is pending, whatever key comes next is held, a plain letter included.
    const bool completesDeadKey = source.composer && source.composer->isPending();
    return event.keysym == XKB_KEY_apostrophe || event.keysym == XKB_KEY_quotedbl || isDeadKey ||
           completesDeadKey;
}

KeyVerdict FakeKeySource::press(KeyEvent event) {
    if (!sink_) {
        deliverToApplication(event);
        return KeyVerdict::pass;
    }
    event.delivery = isHeld(*this, event) ? KeyDelivery::held : KeyDelivery::observed;
    KeyVerdict verdict = KeyVerdict::pass;
    // The field changes before the sink hears of an observed key, so the sink's answer can't stop
    // it and pass is recorded.
    if (event.delivery == KeyDelivery::observed) {
        deliverToApplication(event);
        sink_->keyDown(event);
    } else {
        verdict = sink_->keyDown(event);
        if (verdict != KeyVerdict::swallow)
            deliverToApplication(event);
    }
    verdicts.push_back(verdict);
    return verdict;
}

void FakeKeySource::click() {
    if (sink_)
        sink_->pointerDown();
}

void FakeKeySource::focusChanged(bool toSecureField) {
    if (sink_)
        sink_->focusChanged(toSecureField);
}

void FakeKeySource::switchOff(KeySourceInterruption why) {
    if (sink_)
        sink_->interrupted(why);
}

// Goes to the sink alone: the injector has already edited the field, and delivering the event
// would type it twice.
void FakeKeySource::echo(KeyEvent event) {
    event.isOwn = true;
    event.delivery = KeyDelivery::observed;
    if (sink_)
        sink_->keyDown(event);
}

void FakeKeySource::applicationCommitted() {
    if (composer)
        composer->reset();
}

void FakeKeySource::deliverToApplication(const KeyEvent& event) {
    // Shift is not in this mask, so shifted keys still type. Shortcuts stop here, before
    // applicationTakes is asked.
    if (event.modifiers & (Modifier::control | Modifier::alt | Modifier::super))
        return;
    if (applicationTakes && applicationTakes(event))
        return;
    switch (event.keysym) {
    case XKB_KEY_BackSpace:
        if (composer)
            composer->reset();
        field_.backspace();
        return;
    case XKB_KEY_Delete:
        field_.deleteForward();
        return;
    case XKB_KEY_Left:
        field_.moveCaret(field_.caret() - 1);
        return;
    case XKB_KEY_Right:
        field_.moveCaret(field_.caret() + 1);
        return;
    case XKB_KEY_Home:
    case XKB_KEY_Up:
        field_.moveCaret(0);
        return;
    case XKB_KEY_End:
    case XKB_KEY_Down:
        field_.moveCaret(field_.length());
        return;
    default:
        break;
    }
    const std::string text =
        composer ? composer->translate(event.keycode, event.modifiers, event.layout, event.text)
                 : event.text;
    // Inserting replaces the selection, so a key that yields no text must not reach insert().
    if (!text.empty())
        field_.insert(text);
}

} // namespace tavelle
