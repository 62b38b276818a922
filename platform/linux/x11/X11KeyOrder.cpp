#include "platform/linux/x11/X11KeyOrder.h"

#include <algorithm>

namespace tavelle {

namespace {

using Step = X11KeyOrder::Step;

Step plain(Step::Kind kind, uint32_t keycode = 0) {
    Step step;
    step.kind = kind;
    step.keycode = keycode;
    return step;
}

Step holding(const X11KeyOrder::Grabbed& grabbed, bool matched) {
    Step step = plain(Step::Kind::hold, grabbed.keycode);
    step.grabbed = grabbed;
    step.matched = matched;
    return step;
}

} // namespace

X11KeyOrder::X11KeyOrder(std::function<bool(uint32_t)> isModifier)
    : isModifier_(std::move(isModifier)) {}

void X11KeyOrder::clear() {
    raws_.clear();
    grabbeds_.clear();
}

bool X11KeyOrder::retime(bool press, uint32_t keycode, uint32_t original, uint32_t time) {
    for (Raw& raw : raws_)
        if (raw.press == press && raw.keycode == keycode && raw.time == original) {
            raw.time = time;
            raw.synced = false;
            return true;
        }
    return false;
}

bool X11KeyOrder::mayBeHeld(const Raw& raw, const Situation& now) const {
    // While a dead key is held, any key after it may come to us through the grab that takes
    // the key completing it.
    const bool afterDeadKey = now.deadKeyPending || (now.holding && now.holdingDeadKey);
    return (afterDeadKey && !(isModifier_ && isModifier_(raw.keycode))) ||
           grabbedKeycodes_.test(raw.keycode & 0xff);
}

X11KeyOrder::Step X11KeyOrder::next(const Situation& now) {
    using Kind = Step::Kind;
    if (!raws_.empty()) {
        Raw& raw = raws_.front();
        if (raw.keycode == 0) {
            raws_.pop_front();
            return plain(Kind::click);
        }
        if (!raw.press) {
            const uint32_t keycode = raw.keycode;
            raws_.pop_front();
            return plain(Kind::release, keycode);
        }
        if (!mayBeHeld(raw, now)) {
            const uint32_t keycode = raw.keycode;
            raws_.pop_front();
            return plain(Kind::observed, keycode);
        }
        if (now.holding)
            return plain(Kind::wait); // its grab event comes once the held key is answered
        if (now.deadKeyPending && !grabbeds_.empty() && grabbeds_.front().time < raw.time) {
            // A key the dead-key grab took whose raw event was handed on already.
            const Grabbed older = grabbeds_.front();
            grabbeds_.pop_front();
            return holding(older, false);
        }
        const auto core = std::find_if(grabbeds_.begin(), grabbeds_.end(), [&](const Grabbed& g) {
            return g.keycode == raw.keycode && g.time == raw.time;
        });
        if (core == grabbeds_.end() && !raw.synced) {
            raw.synced = true;
            return plain(Kind::sync);
        }
        const uint32_t keycode = raw.keycode;
        raws_.pop_front();
        if (core == grabbeds_.end())
            return plain(Kind::ungrabbed, keycode);
        const Grabbed found = *core;
        grabbeds_.erase(core);
        return holding(found, true);
    }
    // A grab event without a raw event (raw events missed): held all the same.
    if (!grabbeds_.empty() && !now.holding) {
        const Grabbed core = grabbeds_.front();
        grabbeds_.pop_front();
        return holding(core, false);
    }
    return plain(Kind::wait);
}

} // namespace tavelle
