#pragma once

#include "platform/linux/x11/X11DeadKeyHold.h"
#include "platform/linux/x11/X11FocusWatch.h"
#include "platform/linux/x11/X11KeyCommand.h"
#include "platform/linux/x11/X11KeyHandshake.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeyItem.h"
#include "platform/linux/x11/X11KeyOrder.h"
#include "platform/linux/x11/X11MappingWatch.h"
#include "platform/linux/x11/X11QuoteGrabs.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

struct xkb_context;
struct xkb_keymap;
struct xkb_compose_table;

namespace tavelle {

// Owns the grabbing connection and runs its event loop: the raw events of the slave devices, the
// key presses the grabs take, focus and keymap changes; it carries out the verdicts on held keys
// and passes a held key on by itself when the handshake says a deadline passed. The main thread
// talks to it only through the handshake (items out, verdicts in).
class X11GrabThread {
public:
    // itemsFd is signalled whenever items wait; focusWindow follows the user's focus.
    X11GrabThread(X11KeyInjector& injector, bool composes, int itemsFd,
                  std::atomic<Window>& focusWindow);
    ~X11GrabThread();
    X11GrabThread(const X11GrabThread&) = delete;
    X11GrabThread& operator=(const X11GrabThread&) = delete;

    bool open(const char* displayName);
    void start();
    void stop();

    std::deque<X11KeyItem> takeItems() { return handshake_.takeItems(); }
    // The main thread takes a held key over; false when the grab thread already let it go.
    bool claim(uint64_t id) { return handshake_.claim(id); }
    // False when the grab thread let the key go meanwhile (the main thread was too slow).
    bool send(X11KeyCommand command);
    // For a command that awaits its BackSpaces' landing: whether the field showed them carried out.
    void landed(uint64_t id, bool seen) { handshake_.landed(id, seen); }
    // Waits until the server has carried out every verdict sent so far, so that keys it
    // held back have reached the application; false when that took longer than `limit`.
    bool awaitCommands(std::chrono::milliseconds limit) { return handshake_.awaitCommands(limit); }

    // Counts the keymap changes seen, at once (the keymap item comes in order, behind the keys
    // pressed before the change).
    uint64_t keymapChanges() const { return keymapChanges_.load(); }

    static constexpr uint32_t grabbedModifiers =
        ShiftMask | LockMask | Mod2Mask | Mod3Mask | Mod5Mask;

private:
    using Clock = std::chrono::steady_clock;

    static void connectionLost(Display*, void* self);
    void post(X11KeyItem item);
    void run();
    void runCommands();
    void applyCommand(const X11KeyCommand& command);
    void typeInPlace(const X11KeyCommand& command, uint32_t passed = 0);
    void handleRawKey(int sourceid, uint32_t keycode, bool press, uint32_t time);
    void checkWatchdog();
    void checkDeadKey();
    int pollTimeout() const;
    void readEvents();
    void handle(XEvent& event);
    void pump();
    void postPress(X11KeyItem item);
    bool isModifier(uint32_t keycode) const;
    void syncAndRead();
    void passOn();
    void hold(const X11KeyOrder::Grabbed& core);
    void endDeadKey();
    std::shared_ptr<xkb_keymap> keymapNow();
    void rebuildGrabs();
    void refreshFocus();
    void followFocus();
    void releaseEverything();
    X11KeyOrder::Situation situation() const;

    X11KeyInjector& injector_;
    const bool composes_;
    const int itemsFd_;
    std::atomic<Window>& focusWindow_;

    Display* dpy_ = nullptr;
    Window root_ = None;
    int xiOpcode_ = 0;
    int xkbEvent_ = 0;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_compose_table* compose_ = nullptr;
    std::optional<X11QuoteGrabs> grabs_;
    std::optional<X11MappingWatch> mappings_;
    std::optional<X11FocusWatch> focus_;

    X11KeyOrder order_;
    X11KeyHandshake handshake_;
    std::deque<XEvent> deferred_; // read during a take-out, handled by readEvents()
    X11DeadKeyHold deadKey_;
    uint64_t nextId_ = 0;
    uint64_t allowed_ = 0; // modifiers passed on while a dead key waits

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> keymapChanges_{0};
    int commandsFd_ = -1;
};

// Wakes the other side of an eventfd, and takes its wake-up.
void signalEventFd(int fd);
void drainEventFd(int fd);

} // namespace tavelle
