#pragma once

#include "platform/linux/x11/X11DeadKeyHold.h"
#include "platform/linux/x11/X11HeldKey.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeyOrder.h"
#include "platform/linux/x11/X11QuoteKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_compose_table;

namespace tavelle {

// What the grab thread hands to the main thread, in server order.
struct X11KeyItem {
    enum class Kind { press, release, pointer, held, deadKeyLapsed, keymap, lost };
    Kind kind = Kind::press;
    uint32_t keycode = 0;
    uint32_t coreState = 0;
    uint64_t id = 0;
    Window window = None;
    uint64_t focusSerial = 0;   // changes whenever the focus moved, even to a reused window id
    bool isDeadKey = false;     // a held dead key that may become a quote
    bool completes = false;     // the held key that follows such a dead key
    bool isSecureInput = false; // another client holds the keyboard (a password prompt)
    uint64_t keymapChanges = 0; // for a keymap item: the changes seen up to it
    std::shared_ptr<xkb_keymap> keymap =
        nullptr; // for a keymap item: the keymap then (main thread's)
};

// The main thread's answer on a held key.
struct X11KeyCommand {
    enum class Action { replay, swallow, holdNext };
    uint64_t id = 0;
    Action action = Action::replay;
    std::vector<X11KeyInjector::Key> keys; // typed in the held key's place, or ahead of it
    uint32_t keycode = 0;                  // the held key's
    // The main thread reports (landed()) when the field shows the BackSpaces carried out: Tavelle's
    // among `keys`, or the held key itself, a BackSpace passed on.
    bool awaitsLanding = false;
};

// Owns the grabbing connection: the passive grabs on the focus window, the raw events of the
// slave devices, focus and keymap changes, and the watchdog that passes a held key on when the
// main thread has not answered in time. The main thread talks to it only through the two
// queues (items out, commands in).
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

    std::deque<X11KeyItem> takeItems();
    // The main thread takes a held key over; false when the grab thread already let it go.
    bool claim(uint64_t id);
    void send(X11KeyCommand command);
    // For a command that awaits its BackSpaces' landing: whether the field showed them carried out.
    void landed(uint64_t id, bool seen);
    // Waits until the server has carried out every verdict sent so far, so that keys it
    // held back have reached the application; false when that took longer than `limit`.
    bool awaitCommands(std::chrono::milliseconds limit);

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
    // After BackSpaces were posted, the keyboard frozen: whether the field showed them carried
    // out.
    bool awaitLanding(uint64_t id);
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
    bool grabEveryKey();
    void endDeadKey();
    std::shared_ptr<xkb_keymap> keymapNow();
    void noteMappings(int first, int count);
    void noteArrivingMappings();
    void pauseNotingMappings(std::chrono::milliseconds pause);
    void noteMappings(xkb_keymap* keymap);
    void keepLostMappings(std::vector<X11KeyInjector::Replayed>& queued) const;
    void rebuildGrabs();
    void grabAll();
    void ungrabAll();
    void armBackspace(bool on);
    void refreshFocus();
    void followFocus();
    void releaseEverything();
    X11KeyOrder::Situation situation() const;
    void noticeGrab(const XIFocusOutEvent& event);
    void selectGrabNotices(Window window, bool on);

    X11KeyInjector& injector_;
    const bool composes_;
    const int itemsFd_;
    std::atomic<Window>& focusWindow_;

    Display* dpy_ = nullptr;
    Window root_ = None;
    int xiOpcode_ = 0;
    int xkbEvent_ = 0;
    Atom netActiveWindow_ = None;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_compose_table* compose_ = nullptr;
    std::vector<X11QuoteKeys::Grab> grabs_;
    std::vector<X11QuoteKeys::Grab> backspaceGrabs_;
    std::bitset<256> backspaceKeycodes_;
    bool backspaceArmed_ = false; // BackSpace is grabbed: it may take Tavelle's typing back
    std::map<std::pair<uint32_t, uint32_t>, bool> deadGrabs_;
    // Per keycode, from the keymaps read so far: whether the latest maps it, and the first
    // level's keysym of the last one that did.
    std::bitset<256> mappedNow_;
    std::array<uint32_t, 256> lastMapped_{};
    unsigned long mappingsSeen_ = 0; // the last keymap notice noted while waiting
    Window grabWindow_ = None;
    Window focus_ = None;
    int userKeyboard_ = -1; // the user's master keyboard

    X11KeyOrder order_;
    std::optional<X11HeldKey> frozen_;
    std::deque<XEvent> deferred_; // read during a take-out, handled by readEvents()
    X11DeadKeyHold deadKey_;
    uint64_t nextId_ = 0;
    uint64_t allowed_ = 0; // modifiers passed on while a dead key waits
    uint64_t focusSerial_ = 0;
    bool othersGrab_ = false; // another client holds the keyboard (seen in focus events)

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    std::atomic<uint64_t> keymapChanges_{0};
    int commandsFd_ = -1;
    std::mutex mutex_;
    std::deque<X11KeyItem> items_;
    std::deque<X11KeyCommand> commands_;
    uint64_t released_ = 0;
    uint64_t claimed_ = 0;
    uint64_t sentCommands_ = 0;
    uint64_t appliedCommands_ = 0;
    std::condition_variable commandsApplied_;
    uint64_t landedId_ = 0;
    bool landingSeen_ = false;
    std::condition_variable landingReported_;
};

// Wakes the other side of an eventfd, and takes its wake-up.
void signalEventFd(int fd);
void drainEventFd(int fd);

} // namespace tavelle
