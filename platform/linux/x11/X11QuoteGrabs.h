#pragma once

#include "platform/linux/x11/X11QuoteKeys.h"

#include <X11/Xlib.h>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

struct xkb_keymap;
struct xkb_compose_table;

namespace tavelle {

// The passive grabs of the grab thread's connection, all on one window (the focus window): the
// keys that can type a straight quote, BackSpace while it may take Tavelle's typing back, and
// every key while a dead key waits for the key after it. A key another client has grabbed on
// the window (BadAccess) is left to it, and a window that went away (BadWindow) takes its grabs
// along: either way those keys pass unheld.
class X11QuoteGrabs {
public:
    explicit X11QuoteGrabs(Display* dpy) : dpy_(dpy) {}

    // The grabs for `keymap`, keycodes for which skip() is true left out; false when they are
    // the ones in place already.
    bool rebuild(xkb_keymap* keymap, xkb_compose_table* compose,
                 const std::function<bool(uint32_t)>& skip);
    // Every keycode a grab may take (a BackSpace's raw event always waits to see).
    std::bitset<256> grabbedKeycodes() const { return keycodes_ | backspaceKeycodes_; }
    bool isDeadKey(uint32_t keycode, uint32_t modifiers) const;
    bool isBackspace(uint32_t keycode) const { return backspaceKeycodes_.test(keycode & 0xff); }

    Window window() const { return window_; }
    // The grabs leave the window they are on for `window`.
    void moveTo(Window window);
    void grabAll();
    void ungrabAll();
    // BackSpace is grabbed only while it would take Tavelle's last typing back: any other time
    // it goes to the application unheld.
    void armBackspace(bool on);
    // In place of the quote grabs, until endEveryKey(): a grab that takes any key press on the
    // window, one pressed key at a time, never the keyboard. False when another client grabs a
    // key of the window (the quote grabs are back in place then).
    bool grabEveryKey();
    void endEveryKey();

private:
    void grab(const std::vector<X11QuoteKeys::Grab>& grabs, bool on);

    Display* dpy_;
    Window window_ = None;
    std::vector<X11QuoteKeys::Grab> grabs_;
    std::vector<X11QuoteKeys::Grab> backspaceGrabs_;
    std::bitset<256> keycodes_;
    std::bitset<256> backspaceKeycodes_;
    std::map<std::pair<uint32_t, uint32_t>, bool> deadGrabs_;
    bool backspaceArmed_ = false;
    bool everyKey_ = false;
};

} // namespace tavelle
