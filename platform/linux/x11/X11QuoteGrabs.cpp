/*
 * Keeps a set of passive key grabs on one window and swaps it as the keymap, the window or the
 * mode changes. rebuild() stores the lists X11QuoteKeys finds, and grabAll() and ungrabAll() carry
 * them to the server. Ungrabbing works from the stored lists, window_ and backspaceArmed_, so it
 * has to run before those change. grabEveryKey() puts one catch-all grab in their place until
 * endEveryKey().
 */
#include "platform/linux/x11/X11QuoteGrabs.h"

#include "platform/linux/x11/X11ErrorTrap.h"

namespace tavelle {

bool X11QuoteGrabs::rebuild(xkb_keymap* keymap, xkb_compose_table* compose,
                            const std::function<bool(uint32_t)>& skip) {
    std::vector<X11QuoteKeys::Grab> grabs = X11QuoteKeys::find(keymap, compose, skip);
    std::vector<X11QuoteKeys::Grab> backspace = X11QuoteKeys::findBackspace(keymap, skip);
    // Both lists come sorted and without duplicates, so equal lists mean equal grabs and the
    // server is left alone.
    if (grabs == grabs_ && backspace == backspaceGrabs_)
        return false;
    ungrabAll();
    grabs_ = std::move(grabs);
    backspaceGrabs_ = std::move(backspace);
    keycodes_.reset();
    deadGrabs_.clear();
    for (const auto& grab : grabs_) {
        keycodes_.set(grab.keycode & 0xff);
        deadGrabs_[{grab.keycode, grab.modifiers}] = grab.isDeadKey;
    }
    backspaceKeycodes_.reset();
    for (const auto& grab : backspaceGrabs_)
        backspaceKeycodes_.set(grab.keycode & 0xff);
    grabAll();
    return true;
}

bool X11QuoteGrabs::isDeadKey(uint32_t keycode, uint32_t modifiers) const {
    const auto found = deadGrabs_.find({keycode, modifiers});
    return found != deadGrabs_.end() && found->second;
}

void X11QuoteGrabs::moveTo(Window window) {
    ungrabAll();
    window_ = window;
    grabAll();
}

void X11QuoteGrabs::grab(const std::vector<X11QuoteKeys::Grab>& grabs, bool on) {
    for (const auto& grab : grabs) {
        // The pointer stays async; the sync keyboard freezes at the grabbed press until the client
        // lets it go on with XAllowEvents.
        if (on)
            XGrabKey(dpy_, static_cast<int>(grab.keycode), grab.modifiers, window_, False,
                     GrabModeAsync, GrabModeSync);
        else
            XUngrabKey(dpy_, static_cast<int>(grab.keycode), grab.modifiers, window_);
    }
}

void X11QuoteGrabs::grabAll() {
    if (window_ == None)
        return;
    X11ErrorTrap trap(dpy_);
    grab(grabs_, true);
    if (backspaceArmed_)
        grab(backspaceGrabs_, true);
}

void X11QuoteGrabs::ungrabAll() {
    if (window_ == None)
        return;
    X11ErrorTrap trap(dpy_);
    grab(grabs_, false);
    if (backspaceArmed_)
        grab(backspaceGrabs_, false);
}

void X11QuoteGrabs::armBackspace(bool on) {
    if (on == backspaceArmed_)
        return;
    // Under the catch-all grab just the flag changes; endEveryKey() acts on it through grabAll().
    if (window_ != None && !everyKey_) {
        X11ErrorTrap trap(dpy_);
        grab(backspaceGrabs_, on);
    }
    backspaceArmed_ = on;
}

bool X11QuoteGrabs::grabEveryKey() {
    ungrabAll();
    X11ErrorTrap trap(dpy_);
    XGrabKey(dpy_, AnyKey, AnyModifier, window_, False, GrabModeAsync, GrabModeSync);
    everyKey_ = trap.check() == Success;
    if (!everyKey_)
        grabAll();
    return everyKey_;
}

void X11QuoteGrabs::endEveryKey() {
    if (!everyKey_)
        return;
    everyKey_ = false;
    if (window_ != None) {
        X11ErrorTrap trap(dpy_);
        // This releases all key grabs of this client on the window, so the quote grabs have to
        // come back after it.
        XUngrabKey(dpy_, AnyKey, AnyModifier, window_);
    }
    grabAll();
}

} // namespace tavelle
