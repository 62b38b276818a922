/*
 * Keeps a table by keycode of whether the key is mapped now and which keysym it last had, filled
 * from whole keymaps or from the ranges named in keymap notices. An emptied key keeps its last
 * keysym, which keepLost() then writes into queued presses.
 */
#include "platform/linux/x11/X11MappingWatch.h"

#include <X11/XKBlib.h>
#include <algorithm>
#include <poll.h>
#include <utility>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

struct ArrivingMappings {
    int xkbEvent = 0;
    unsigned long seen = 0; // the serial of the last notice looked at
    std::vector<std::pair<int, int>> ranges;
};

// Returning False makes Xlib go through the whole queue. The ranges are only collected, because a
// predicate must not call Xlib; the serial keeps notices still queued from being collected again
// on the next call.
Bool collectMappings(Display*, XEvent* event, XPointer data) {
    auto& arriving = *reinterpret_cast<ArrivingMappings*>(data);
    const auto& xkb = reinterpret_cast<const XkbAnyEvent&>(*event);
    if (event->type == arriving.xkbEvent && xkb.xkb_type == XkbMapNotify &&
        xkb.serial > arriving.seen) {
        const auto& map = reinterpret_cast<const XkbMapNotifyEvent&>(*event);
        arriving.ranges.emplace_back(map.first_key_sym, map.num_key_syms);
        arriving.seen = xkb.serial;
    }
    return False; // every event stays queued, for the grab thread to read in its order
}

} // namespace

void X11MappingWatch::note(int first, int count) {
    if (count <= 0 || first < 0 || first + count > static_cast<int>(lastMapped_.size()))
        return;
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(first), count, &per);
    if (!syms)
        return;
    for (int k = 0; k < count; ++k) {
        // The reply holds `per` keysyms for each keycode in turn: with `per` 4, the second
        // keycode's start at index 4.
        const KeySym* own = syms + static_cast<ptrdiff_t>(k) * per;
        const auto keysym = std::find_if(own, own + per, [](KeySym s) { return s != NoSymbol; });
        mappedNow_[first + k] = keysym != own + per;
        if (keysym != own + per)
            lastMapped_[first + k] = static_cast<uint32_t>(*keysym);
    }
    XFree(syms);
}

void X11MappingWatch::note(xkb_keymap* keymap) {
    if (!keymap)
        return;
    for (uint32_t keycode = 0; keycode < lastMapped_.size(); ++keycode) {
        const xkb_keysym_t* syms = nullptr;
        const bool mapped = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) > 0;
        mappedNow_[keycode] = mapped;
        // syms is only set when the key has a keysym, hence the check.
        if (mapped)
            lastMapped_[keycode] = syms[0];
    }
}

void X11MappingWatch::noteArriving() {
    // lost_ is tested first, so a lost connection is not read from.
    if (lost_ || XEventsQueued(dpy_, QueuedAfterReading) == 0)
        return;
    ArrivingMappings arriving{xkbEvent_, seen_, {}};
    XEvent event;
    XCheckIfEvent(dpy_, &event, &collectMappings, reinterpret_cast<XPointer>(&arriving));
    seen_ = arriving.seen;
    for (auto [first, count] : arriving.ranges)
        note(first, count);
}

void X11MappingWatch::pauseNoting(std::chrono::milliseconds pause) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + pause;
    for (auto now = Clock::now(); now < deadline && !lost_; now = Clock::now()) {
        pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
        // Rounded up, since 0.4 ms cut to 0 would make poll() return at once and the loop spin
        // until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (XEventsQueued(dpy_, QueuedAfterReading) == 0)
            poll(&fd, 1, static_cast<int>(left.count()));
        noteArriving();
    }
}

void X11MappingWatch::keepLost(std::vector<X11KeyInjector::Replayed>& queued) const {
    for (X11KeyInjector::Replayed& key : queued) {
        const uint32_t keycode = key.keycode & 0xff;
        // If keycode 200 had 0x20ac and is now empty, its queued press gets 0x20ac. Releases and
        // keys still mapped stay as they are.
        if (key.press && !mappedNow_[keycode])
            key.keysym = lastMapped_[keycode];
    }
}

} // namespace tavelle
