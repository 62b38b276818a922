#pragma once

#include "typing/KeyInjector.h"

#include <X11/Xlib.h>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tavelle {

// Types through a master keyboard of Tavelle's own (XIAddMaster, driven with XTest over a
// connection whose client pointer is that master): its events reach the focused window even
// while the user's keyboard is frozen by a grab, in order, and its XTEST slave's device id
// marks them as Tavelle's. Spare keycodes carry the quotes and BackSpace for good; other
// characters use the keymap or a scratch keycode. Main thread only; events are queued until
// flush(), which the key source calls when the held key's verdict is applied.
class X11KeyInjector final : public KeyInjector {
public:
    X11KeyInjector();
    ~X11KeyInjector() override;

    // core: the program's connection (its client pointer is the user's); the injector opens its
    // own second connection to the same display. False when the server lacks XInput 2 or XTest.
    bool open(Display* core);
    // Removes the master device and every mapping it made.
    void close();
    bool isOpen() const { return own_ != nullptr && !lost_; }

    // The device id of Tavelle's XTEST slave: raw events from it are Tavelle's own.
    int ownSlave() const { return ownSlave_.load(); }
    // Keycodes whose mapping Tavelle changes; safe from any thread.
    bool isReserved(uint32_t keycode) const;
    // After a keymap change: maps the spare keycodes again where it was wiped.
    void keymapChanged();
    // The window to type into (the user's focus window).
    void setTarget(Window window) { target_ = window; }

    bool pressBackspace() override;
    bool typeCharacter(std::string_view character) override;
    // A press of the key that makes this keysym (a dead key handed back to the application).
    bool pressKeysym(uint32_t keysym);

    bool hasQueued() const { return !queue_.empty(); }
    // Posts what is queued and waits until the server has it. False when nothing could be sent.
    bool flush();
    void discard() { queue_.clear(); }

private:
    struct Key {
        uint32_t keycode = 0;
        bool shift = false;
        uint32_t keysym = 0; // for a scratch keycode: the keysym to map first
    };
    struct Scratch {
        uint32_t keycode = 0;
        std::chrono::steady_clock::time_point lastUse{};
    };

    bool chooseKeycodes();
    void mapKeycode(uint32_t keycode, uint32_t keysym);
    void readCoreMap();
    bool keyFor(uint32_t keysym, Key& key);
    void post(uint32_t keycode, bool press);
    void reserve(uint32_t keycode);
    // The keycodes in use, on the root window, so that a later run can take them back.
    void recordKeycodes();
    std::vector<uint32_t> recordedKeycodes();
    Atom keycodesAtom();

    Display* core_ = nullptr;
    Display* own_ = nullptr;
    std::atomic<bool> lost_{false};
    int masterPointer_ = -1;
    int masterKeyboard_ = -1;
    int coreKeyboard_ = 3; // the user's master keyboard
    int userPointer_ = -1;

public:
    // The user's master pointer (whose keyboard is grabbed and typed into); -1 before open().
    int userPointer() const { return userPointer_; }

private:
    std::atomic<int> ownSlave_{-1};
    int shiftKeycode_ = 50;
    Window target_ = None;

    // Keysyms with a keycode of their own, in this order; BackSpace last.
    std::vector<uint32_t> permanentKeysyms_;
    std::vector<uint32_t> permanentKeycodes_;
    std::vector<Scratch> scratch_;
    size_t nextScratch_ = 0;
    std::array<std::atomic<uint64_t>, 4> reserved_{};

    int minKeycode_ = 8, maxKeycode_ = 255, perKeycode_ = 0;
    std::vector<unsigned long> coreMap_;
    std::vector<Key> queue_;
};

} // namespace tavelle
