#pragma once

#include "platform/linux/x11/X11KeyInjector.h"

#include <X11/Xlib.h>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <vector>

struct xkb_keymap;

namespace tavelle {

// What each keycode typed, kept up to date as keymaps and keymap notices come in. An autotype
// tool maps a key for one press and takes the mapping back a few milliseconds later: a key
// taken out from behind a held one and posted again as it is would type nothing then, so it is
// posted as what its keycode typed when it was pressed.
class X11MappingWatch {
public:
    // xkbEvent: the XKB extension's event base on `dpy`.
    X11MappingWatch(Display* dpy, int xkbEvent, const std::atomic<bool>& lost)
        : dpy_(dpy), xkbEvent_(xkbEvent), lost_(lost) {}

    // A keymap notice for `count` keycodes from `first`: their own mapping, in one round trip
    // (less than reading a whole keymap may take).
    void note(int first, int count);
    void note(xkb_keymap* keymap);
    // While the events are not read: the keymap notices that came in meanwhile are looked at
    // (left queued, in their order), and their keys' mapping read.
    void noteArriving();
    // A pause in which the events are not read, noting the keys mapped meanwhile.
    void pauseNoting(std::chrono::milliseconds pause);
    // Under the server grab, with the events read up to it: a press on a keycode that is empty
    // now gets the keysym the keycode last had.
    void keepLost(std::vector<X11KeyInjector::Replayed>& queued) const;

private:
    Display* dpy_;
    int xkbEvent_;
    const std::atomic<bool>& lost_;
    // Per keycode: whether the latest keymap maps it, and the first level's keysym of the last
    // one that did.
    std::bitset<256> mappedNow_;
    std::array<uint32_t, 256> lastMapped_{};
    unsigned long seen_ = 0; // the last keymap notice noted while waiting
};

} // namespace tavelle
