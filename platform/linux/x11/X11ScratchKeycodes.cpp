#include "platform/linux/x11/X11ScratchKeycodes.h"

#include "platform/linux/x11/X11SpareKeycodes.h"
#include "platform/linux/x11/X11Timing.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <thread>

namespace tavelle {

namespace {

// Whether a keycode still carries what X11SpareKeycodes::map gave it for this keysym.
bool carries(Display* dpy, uint32_t keycode, uint32_t keysym) {
    unsigned long lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(keycode), 1, &per);
    const bool same = syms && per >= 2 && syms[0] == lower && syms[1] == upper;
    if (syms)
        XFree(syms);
    return same;
}

} // namespace

void X11ScratchKeycodes::reset(const std::vector<uint32_t>& keycodes) {
    scratch_.clear();
    for (const uint32_t keycode : keycodes)
        scratch_.push_back(Scratch{keycode, 0, {}});
    next_ = 0;
}

uint32_t X11ScratchKeycodes::keycodeFor(Display* dpy, uint32_t keysym) {
    if (scratch_.empty())
        return 0;
    auto found = std::find_if(scratch_.begin(), scratch_.end(),
                              [&](const Scratch& s) { return s.keysym == keysym; });
    // Another client may have mapped it since (a tool that takes an empty keycode for one
    // press, where the keymap leaves none but Tavelle's): then it is mapped again.
    const bool stale = found != scratch_.end() && !carries(dpy, found->keycode, keysym);
    if (found == scratch_.end()) {
        found = scratch_.begin() + static_cast<long>(next_);
        next_ = (next_ + 1) % scratch_.size();
    }
    if (found->keysym != keysym || stale) {
        // Applications read a keycode's mapping when its event arrives.
        XSync(dpy, False);
        std::this_thread::sleep_until(found->lastUse + x11timing::scratchReuse);
        X11SpareKeycodes::map(dpy, found->keycode, keysym);
        found->keysym = keysym;
        XSync(dpy, False);
    }
    found->lastUse = std::chrono::steady_clock::now();
    return found->keycode;
}

std::vector<std::pair<uint32_t, uint32_t>> X11ScratchKeycodes::inUse() const {
    std::vector<std::pair<uint32_t, uint32_t>> used;
    for (const Scratch& s : scratch_)
        used.emplace_back(s.keycode, s.keysym);
    return used;
}

} // namespace tavelle
