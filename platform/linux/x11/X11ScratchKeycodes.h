#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavelle {

// The spare keycodes that type what neither the keymap nor a permanent keycode has, mapped
// in turn. Applications read a keycode's mapping when its event arrives, so a keycode rests a
// while before it is mapped again.
class X11ScratchKeycodes {
public:
    void reset(const std::vector<uint32_t>& keycodes);
    bool empty() const { return scratch_.empty(); }
    // A keycode that types `keysym` on `dpy` now: the one that already does (mapped again if
    // another client changed it meanwhile), or the next in turn, mapped after its rest.
    uint32_t keycodeFor(Display* dpy, uint32_t keysym);
    // Keycode and keysym of each one mapped so far.
    std::vector<std::pair<uint32_t, uint32_t>> inUse() const;

private:
    struct Scratch {
        uint32_t keycode = 0;
        uint32_t keysym = 0;
        std::chrono::steady_clock::time_point lastUse{};
    };

    std::vector<Scratch> scratch_;
    size_t next_ = 0;
};

} // namespace tavelle
