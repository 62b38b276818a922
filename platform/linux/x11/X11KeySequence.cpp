#include "platform/linux/x11/X11KeySequence.h"

#include <algorithm>

namespace tavelle {

namespace {

class Builder {
public:
    Builder(const X11KeySequence::Modifiers& modifiers, const X11KeySequence::State& state)
        : modifiers_(modifiers), stale_(state.stale) {
        for (uint32_t keycode : state.down)
            (isModifier(keycode) ? down_ : held_).insert(keycode);
    }

    bool isModifier(uint32_t keycode) const {
        return modifiers_.modifierKeycodes.count(keycode) > 0;
    }
    const std::set<uint32_t>& down() const { return down_; }

    // The server drops a press of a modifier that is down and a release of a key that is up:
    // such events are not posted, so that every event posted comes back.
    void press(uint32_t keycode, int replayed = -1) {
        if (isModifier(keycode) && down_.count(keycode))
            return;
        if (isModifier(keycode)) {
            // The synthetic device ignores a press of a key it believes held; a release
            // first clears that belief (the server drops it for a key that is up).
            if (!down_.count(keycode) && stale_.erase(keycode))
                events_.push_back({keycode, false});
            down_.insert(keycode);
        } else if (!held_.insert(keycode).second) {
            // A key that is down takes no second press: it is let go first.
            events_.push_back({keycode, false});
        }
        events_.push_back({keycode, true, replayed});
    }
    void release(uint32_t keycode, int replayed = -1) {
        const bool wasDown = down_.erase(keycode) + held_.erase(keycode) > 0;
        stale_.erase(keycode);
        if (wasDown)
            events_.push_back({keycode, false, replayed});
    }
    void tap(uint32_t keycode) {
        press(keycode);
        release(keycode);
    }
    // Presses and releases modifier keys until exactly `wanted` of them are down.
    void become(const std::set<uint32_t>& wanted) {
        const std::set<uint32_t> now = down_;
        for (uint32_t keycode : now)
            if (!wanted.count(keycode))
                release(keycode);
        for (uint32_t keycode : wanted)
            if (!now.count(keycode))
                press(keycode);
    }
    // No modifier but Shift where it is wanted: a held Ctrl or Alt would make a shortcut.
    void setShift(bool wanted) {
        std::set<uint32_t> target;
        for (uint32_t keycode : down_)
            if (wanted && modifiers_.shiftKeycodes.count(keycode))
                target.insert(keycode);
        if (wanted && target.empty())
            target.insert(modifiers_.shiftKeycode);
        become(target);
    }

    size_t size() const { return events_.size(); }
    std::vector<X11KeySequence::Event> take() { return std::move(events_); }

private:
    const X11KeySequence::Modifiers& modifiers_;
    std::set<uint32_t> down_; // modifier keys
    std::set<uint32_t> held_; // other keys
    std::set<uint32_t> stale_;
    std::vector<X11KeySequence::Event> events_;
};

} // namespace

std::vector<X11KeySequence::Event> X11KeySequence::build(const std::vector<Key>& keys,
                                                         const std::vector<Event>& replay,
                                                         const Modifiers& modifiers,
                                                         const State& state, size_t* replayFrom) {
    Builder builder(modifiers, state);
    const auto isLockKey = [&](uint32_t keycode) {
        return keycode != 0 && keycode == modifiers.capsLockKeycode;
    };
    // The modifiers as they were before the replayed keys: the characters come first.
    std::set<uint32_t> before = builder.down();
    for (auto it = replay.rbegin(); it != replay.rend(); ++it) {
        if (!builder.isModifier(it->keycode) || isLockKey(it->keycode))
            continue;
        if (it->press)
            before.erase(it->keycode);
        else
            before.insert(it->keycode);
    }
    builder.become(before);

    const bool unlock = state.capsLock && modifiers.capsLockKeycode != 0 &&
                        std::any_of(keys.begin(), keys.end(), [](const Key& k) { return k.cased; });
    if (unlock)
        builder.tap(modifiers.capsLockKeycode);
    for (const Key& key : keys) {
        if (modifiers.shiftKeycode != 0 || !key.shift)
            builder.setShift(key.shift);
        builder.tap(key.keycode);
    }
    builder.become(before);
    if (unlock)
        builder.tap(modifiers.capsLockKeycode);

    if (replayFrom)
        *replayFrom = builder.size();
    // A lock key was toggled when it was taken out of the queue already.
    for (size_t i = 0; i < replay.size(); ++i) {
        const Event& event = replay[i];
        if (isLockKey(event.keycode))
            continue;
        if (event.press)
            builder.press(event.keycode, static_cast<int>(i));
        else
            builder.release(event.keycode, static_cast<int>(i));
    }
    return builder.take();
}

std::set<uint32_t> X11KeySequence::leftPressed(const std::vector<Event>& events,
                                               const Modifiers& modifiers) {
    std::set<uint32_t> pressed;
    for (const Event& event : events) {
        if (!modifiers.modifierKeycodes.count(event.keycode))
            continue;
        if (event.press)
            pressed.insert(event.keycode);
        else
            pressed.erase(event.keycode);
    }
    return pressed;
}

} // namespace tavelle
