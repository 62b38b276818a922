#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace tavelle {

// The window that has the user's keyboard focus, followed on the grab thread's connection: the
// X input focus, looked at again on every event that may move it and now and then while the
// user types; and another client's keyboard grab, which shows in the user's focus events.
class X11FocusWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Selects the root window's focus and property events. userPointer: the user's master
    // pointer (its keyboard is the one whose focus events count), or -1 for any.
    X11FocusWatch(Display* dpy, int userPointer, std::atomic<Window>& shared);

    // Looks at the focus; true when it moved. The window is also stored in `shared`.
    bool refresh();
    // A core event that may move the focus (focus, structure and property events); true when
    // the focus moved. Other events are ignored.
    bool handle(const XEvent& event);
    // The XInput focus events of the root and the focus window.
    void noticeGrab(const XIFocusOutEvent& event);
    // A grab of ours that fires shows as another client's grab for a moment; its key clears it.
    void grabOfOursFired() { othersGrab_ = false; }

    // The user typed or clicked.
    void noteInput() { inputSinceCheck_ = true; }
    // A window manager may move the focus without an event we can see: the focus is looked at
    // again when the user's input came since the last look, now and then. True when it moved.
    bool recheck(Clock::time_point now);
    void startRechecking(Clock::time_point now) { lastCheck_ = now; }

    Window window() const { return focus_; }
    // The root window or none: keys sent there reach no application.
    bool isNowhere() const { return focus_ == root_ || focus_ == None; }
    // Counts the focus's moves and focus events, so that a key item tells which focus it met.
    uint64_t serial() const { return serial_; }
    // Another client holds the keyboard (a password prompt, a screen locker).
    bool othersGrab() const { return othersGrab_; }

private:
    void selectGrabNotices(Window window, bool on);

    Display* dpy_;
    Window root_;
    std::atomic<Window>& shared_;
    Atom netActiveWindow_ = None;
    int userKeyboard_ = -1; // the user's master keyboard
    Window focus_ = None;
    uint64_t serial_ = 0;
    bool othersGrab_ = false;
    Clock::time_point lastCheck_{};
    bool inputSinceCheck_ = false;
};

} // namespace tavelle
