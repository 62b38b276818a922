#pragma once

#include "core/WipingAllocator.h"
#include "platform/linux/x11/X11KeyLookup.h"
#include "platform/linux/x11/X11KeySequence.h"
#include "platform/linux/x11/X11OwnEvents.h"
#include "platform/linux/x11/X11ScratchKeycodes.h"
#include "platform/linux/x11/X11SpareKeycodes.h"
#include "typing/KeyInjector.h"

#include <X11/Xlib.h>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tavelle {

// Types through the user's own keyboard (XTest on the core keyboard), as the user's keys do:
// applications that follow one keyboard device see Tavelle's characters on it, and their view
// of the modifier state is the one Tavelle sets for each character. Spare keycodes carry the
// quotes for good (the same keysym at every level); other characters use the keymap with the
// level they need, or a scratch keycode. Tavelle's events are told from the user's by what was
// posted: a raw event that matches the next one expected is Tavelle's own.
// Characters are queued until flush() (main thread), or taken by the key source and posted
// from its grab thread with post() while the user's keys wait behind them.
class X11KeyInjector final : public KeyInjector {
public:
    X11KeyInjector();
    ~X11KeyInjector() override;

    // core: the program's connection; the injector opens its own second connection to the
    // same display. False when the server lacks XInput 2 or XTest.
    bool open(Display* core);
    // Gives back every mapping it made.
    void close();
    bool isOpen() const { return own_ != nullptr && !lost_; }

    // Whether a raw key event is one Tavelle posted (consumed when it is). For a user's key
    // that Tavelle posted again, `original` is set to the server time of the user's event.
    // Safe from any thread.
    bool isOwnEvent(int sourceid, uint32_t keycode, bool press, unsigned long* original);
    // Keycodes whose mapping Tavelle changes; safe from any thread.
    bool isReserved(uint32_t keycode) const;
    // After a keymap change: maps the spare keycodes again where it was wiped.
    void keymapChanged();
    // The user's master pointer (whose keyboard is grabbed and typed into); -1 before open().
    int userPointer() const { return userPointer_; }

    // Queued; false (and nothing queued) when the connection is gone or no keycode can type
    // the character.
    bool pressBackspace() override;
    bool typeCharacter(std::string_view character) override;
    void noteTypedBefore(std::string_view typed) override { typedBefore_.assign(typed); }
    // What was noted before the Backspaces queued (or a held one let through), taken once.
    WipedString takeTypedBefore();
    // A press of the key that makes this keysym (a dead key handed back to the application).
    bool pressKeysym(uint32_t keysym);

    bool hasQueued() const { return !queue_.empty(); }
    // Posts what is queued and waits until the server has it. False when nothing could be sent.
    bool flush();
    void discard();

    struct Key {
        X11KeySequence::Key key;
        uint32_t keysym = 0; // for a scratch keycode: the keysym to map first
    };
    // The key that types `keysym` on a scratch keycode, mapped when it is posted.
    static Key onScratch(uint32_t keysym) { return Key{{0, false, false}, keysym}; }
    // A user's key taken out of the server's queue, to be posted again.
    struct Replayed {
        uint32_t keycode = 0;
        bool press = true;
        unsigned long time = 0;
        // For a press whose keycode lost its mapping since (an autotype tool's spare key): what
        // the key typed; it goes out on a scratch keycode instead.
        uint32_t keysym = 0;
    };
    // Whether `key` is Tavelle's BackSpace.
    bool isBackspace(const Key& key) const;
    // How many keys up to Tavelle's last BackSpace, and how many BackSpaces among them.
    struct Backspaces {
        size_t end = 0;
        int count = 0;
    };
    Backspaces backspacesIn(const std::vector<Key>& keys) const;
    // What is queued, for post() on another connection.
    std::vector<Key> take();
    // Held while a connection other than the injector's posts (the grab thread, with the
    // server grabbed: the injector's own connection would wait for it).
    std::unique_lock<std::mutex> hold() { return std::unique_lock(mutex_); }
    // Posts `keys` and then `replay` on `dpy` (whose client pointer is the user's). The caller
    // holds hold(). False when a key found no keycode or an event could not be posted.
    bool post(Display* dpy, const std::vector<Key>& keys, const std::vector<Replayed>& replay);

private:
    bool chooseKeycodes();
    bool keyFor(uint32_t keysym, Key& key);
    // Gives keys on a scratch keycode theirs, mapped.
    void resolve(Display* dpy, std::vector<Key>& keys);
    // `given` with the keys that lost their keycode's mapping on scratch keycodes.
    std::vector<Replayed> keptMappings(Display* dpy, const std::vector<Replayed>& given);

    Display* core_ = nullptr;
    Display* own_ = nullptr;
    std::atomic<bool> lost_{false};
    int userPointer_ = -1;
    std::atomic<int> xtestKeyboard_{-1}; // the core keyboard's XTEST slave

    X11SpareKeycodes spare_;
    X11ScratchKeycodes scratch_;
    X11KeyLookup lookup_;
    X11OwnEvents ownEvents_;
    std::set<uint32_t> stale_;
    std::vector<Key> queue_;
    WipedString typedBefore_;

    std::mutex mutex_; // posting, the scratch keycodes and the keymap copy
};

} // namespace tavelle
