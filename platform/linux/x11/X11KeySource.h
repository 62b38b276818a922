#pragma once

#include "typing/KeySource.h"

#include <X11/Xlib.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

struct xkb_compose_table;
struct xkb_compose_state;

namespace tavelle {

class Accessibility;
class BackspaceLanding;
class X11KeyboardLayout;
class X11KeyInjector;
class X11WindowProcess;
class X11GrabThread;
struct X11KeyItem;
struct X11KeyCommand;

// The user's keyboard on X11. Passive grabs on the focus window hold the keys that can type a
// straight quote, and BackSpace, until the key tap has answered; after a dead key, the next key
// is held the same way and gets the dead key first. Every other key and every click is observed
// through XInput 2 raw events of the slave devices. A grab thread owns the grabbing connection:
// it keeps the events in the order the server saw them, releases a held key on its own when the
// main thread has not answered within the watchdog time, and follows focus and keymap changes.
// The sink is called on the main thread from dispatch().
class X11KeySource final : public KeySource {
public:
    X11KeySource(Display* core, X11KeyboardLayout& layout, X11KeyInjector& injector,
                 X11WindowProcess& processes, std::shared_ptr<xkb_compose_table> compose);
    ~X11KeySource() override;

    bool start(KeySink& sink) override;
    void stop() override;
    bool isRunning() const override;
    void resume() override;
    bool probeAccess() override;

    // Readable while events wait for dispatch() (for the main loop).
    int wakeFd() const { return itemsFd_; }
    // Delivers what the grab thread has queued. Main thread.
    void dispatch();

    // The user's focus window and its process, as last seen.
    Window focusWindow() const { return focusWindow_.load(); }
    int32_t focusPid();
    // Another notice of a focus move (the accessibility bus's), for the sink. Main thread.
    void focusMoved(bool toSecureField);
    // Where the focused field is read to see BackSpaces carried out before what follows them;
    // without it the grab thread pauses for a fixed time instead.
    void readFieldsThrough(Accessibility* accessibility);

private:
    bool dispatchItem(const X11KeyItem& item);
    void handleHeld(const X11KeyItem& item);
    void handleKey(const X11KeyItem& item);
    void handDeadKeyBack(const X11KeyItem& item);
    void updateInjectorKeymap();
    void flushInjector();
    void deliverStop();
    void deliverFocusMove();
    // Sends the verdict on a held key; where the field can tell, what follows BackSpaces waits
    // until it shows them carried out. False when the grab thread passed the key on meanwhile.
    bool sendCommand(X11KeyCommand command, int32_t pid, int backspaces);

    Display* core_;
    X11KeyboardLayout& layout_;
    X11KeyInjector& injector_;
    X11WindowProcess& processes_;
    std::shared_ptr<xkb_compose_table> compose_;
    std::unique_ptr<xkb_compose_state, void (*)(xkb_compose_state*)> deadState_;
    KeySink* sink_ = nullptr;
    std::unique_ptr<X11GrabThread> thread_;
    std::unique_ptr<BackspaceLanding> landing_;
    int itemsFd_ = -1;
    uint64_t focusSerial_ = 0;
    uint64_t injectorKeymap_ = 0;   // the keymap change the spare keycodes were mapped for
    uint32_t pendingDeadKey_ = 0;   // the keysym of a dead key kept from the application
    bool inSink_ = false;           // the sink is answering an item
    std::optional<bool> focusMove_; // a notice that came meanwhile: to a secure field?
    std::atomic<Window> focusWindow_{None};
};

} // namespace tavelle
