#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>

namespace tavelle {

// Puts the two event streams of the grabbing connection into the order the server saw them:
// raw events of the slave devices (every key and click, never held back) and the core key
// presses our grabs took (held until answered). A raw press that a grab may have taken waits
// for its core event (same key, same time) so that the held key keeps its place among the
// others. Knows no X connection: the grab thread feeds it and carries out each step.
class X11KeyOrder {
public:
    // A raw event; keycode 0 is a click.
    struct Raw {
        bool press = true;
        uint32_t keycode = 0;
        uint32_t time = 0;
        bool synced = false; // the server was asked for everything up to now since it came
    };
    // A key press a grab of ours took.
    struct Grabbed {
        uint32_t keycode = 0;
        uint32_t state = 0; // core modifier state
        uint32_t time = 0;
        bool operator==(const Grabbed&) const = default;
    };
    // What the grab thread holds at the moment of asking.
    struct Situation {
        bool holding = false;        // a held key waits for its answer
        bool holdingDeadKey = false; // ... and it is a dead key
        bool deadKeyPending = false; // a dead key was kept back; the key after it is taken too
    };
    struct Step {
        enum class Kind {
            wait,      // nothing can be handed on now
            click,     // a mouse button went down
            release,   // a key went up
            observed,  // a key press no grab can have taken: it reached the application
            ungrabbed, // a key press a grab could have taken but did not (see below)
            sync,      // read everything the server sent so far, then ask again
            hold,      // a key press our grab holds: `grabbed`
        };
        Kind kind = Kind::wait;
        uint32_t keycode = 0;
        Grabbed grabbed;
        // For hold: the raw event of the key was seen (no grab event went missing).
        bool matched = false;
        bool operator==(const Step&) const = default;
    };

    explicit X11KeyOrder(std::function<bool(uint32_t keycode)> isModifier);

    void setGrabbedKeycodes(const std::bitset<256>& keycodes) { grabbedKeycodes_ = keycodes; }
    void raw(Raw event) { raws_.push_back(event); }
    void grabbed(Grabbed event) { grabbeds_.push_back(event); }
    // A key that waits was posted again (after characters typed in a held key's place): the
    // raw event at `original` now stands for the one at `time`.
    bool retime(bool press, uint32_t keycode, uint32_t original, uint32_t time);

    // The next thing to hand on, in server order. An ungrabbed press is one whose grab did not
    // fire: the focus moved first, or another client holds the whole keyboard.
    Step next(const Situation& now);

    bool empty() const { return raws_.empty() && grabbeds_.empty(); }
    void clear();

private:
    bool mayBeHeld(const Raw& raw, const Situation& now) const;

    std::function<bool(uint32_t)> isModifier_;
    std::bitset<256> grabbedKeycodes_;
    std::deque<Raw> raws_;
    std::deque<Grabbed> grabbeds_;
};

} // namespace tavelle
