#pragma once

#include "platform/linux/x11/X11KeyLookup.h"

#include <X11/Xlib.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavelle {

// The empty keycodes Tavelle takes: some mapped for good to the characters it types most (the
// same keysym at every level), the others left to scratch use. They are named in a property of
// the root window, so that a run that was killed leaves nothing a later run cannot take back,
// and given back on close where they still carry Tavelle's keysyms.
class X11SpareKeycodes {
public:
    explicit X11SpareKeycodes(std::vector<uint32_t> permanentKeysyms);

    // Takes the keycodes and maps the permanent ones; false when the keymap has too few empty.
    bool choose(Display* core, X11KeyLookup& lookup);
    // Whether every permanent keycode still carries its keysym (a new keymap wipes them).
    bool intact(const X11KeyLookup& lookup) const;
    // Empties the keycodes that still carry Tavelle's keysyms (`scratchInUse`: keycode, keysym)
    // and forgets them all.
    void giveBack(Display* core, X11KeyLookup& lookup,
                  const std::vector<std::pair<uint32_t, uint32_t>>& scratchInUse);
    void clear();

    // The permanent keycode for `keysym` (compared as characters); nullopt when it has none.
    std::optional<uint32_t> permanentFor(uint32_t keysym) const;
    // The permanent keycode of `keysym` exactly; 0 when none.
    uint32_t keycodeOf(uint32_t keysym) const;
    const std::vector<uint32_t>& scratchKeycodes() const { return scratch_; }
    // Safe from any thread.
    bool isReserved(uint32_t keycode) const;

    // A letter gets its lower and upper case at the first two levels of every group, as the
    // server would make of it anyway; anything else the same keysym in every column, so that
    // Shift, Caps Lock and the group change nothing.
    static void map(Display* dpy, uint32_t keycode, uint32_t keysym);

private:
    void reserve(uint32_t keycode);
    std::vector<uint32_t> recorded(Display* core);
    void record(Display* core);
    static Atom atom(Display* core);

    std::vector<uint32_t> permanentKeysyms_;
    std::vector<uint32_t> permanent_; // their keycodes, in the same order
    std::vector<uint32_t> scratch_;
    std::array<std::atomic<uint64_t>, 4> reserved_{};
};

} // namespace tavelle
