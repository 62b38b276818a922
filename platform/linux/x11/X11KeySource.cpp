#include "platform/linux/x11/X11KeySource.h"

#include "platform/linux/x11/X11GrabThread.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeyboardLayout.h"
#include "platform/linux/x11/X11Timing.h"
#include "platform/linux/x11/X11WindowProcess.h"
#include "typing/BackspaceLanding.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

// A lost connection is taken by the exit handler of each connection (the key path starts over
// when the display returns); Xlib's default would end the program before that.
int leaveToExitHandler(Display*) {
    return 0;
}

} // namespace

X11KeySource::X11KeySource(Display* core, X11KeyboardLayout& layout, X11KeyInjector& injector,
                           X11WindowProcess& processes, std::shared_ptr<xkb_compose_table> compose)
    : core_(core), layout_(layout), injector_(injector), processes_(processes),
      compose_(std::move(compose)), deadState_(nullptr, xkb_compose_state_unref) {
    XSetIOErrorHandler(leaveToExitHandler);
    if (compose_)
        deadState_.reset(xkb_compose_state_new(compose_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    itemsFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

X11KeySource::~X11KeySource() {
    stop();
    if (itemsFd_ >= 0)
        ::close(itemsFd_);
}

bool X11KeySource::start(KeySink& sink) {
    if (thread_)
        return true;
    if (!core_ || !injector_.isOpen())
        return false;
    auto thread =
        std::make_unique<X11GrabThread>(injector_, compose_ != nullptr, itemsFd_, focusWindow_);
    if (!thread->open(DisplayString(core_)))
        return false;
    sink_ = &sink;
    thread_ = std::move(thread);
    thread_->start();
    // The main loop watches one descriptor for the source's whole life.
    signalEventFd(itemsFd_);
    return true;
}

void X11KeySource::stop() {
    if (!thread_)
        return;
    thread_->stop();
    thread_.reset();
    injector_.discard();
    sink_ = nullptr;
}

bool X11KeySource::isRunning() const {
    return thread_ != nullptr;
}

// The grab thread never stops delivering on its own: it is running or it is gone.
void X11KeySource::resume() {}

bool X11KeySource::probeAccess() {
    if (!core_)
        return false;
    Display* probe = XOpenDisplay(DisplayString(core_));
    if (!probe)
        return false;
    int opcode = 0, event = 0, error = 0;
    const bool ok = XQueryExtension(probe, "XInputExtension", &opcode, &event, &error) &&
                    XQueryExtension(probe, "XTEST", &opcode, &event, &error) &&
                    XQueryExtension(probe, "XKEYBOARD", &opcode, &event, &error);
    XCloseDisplay(probe);
    return ok && thread_ != nullptr;
}

void X11KeySource::readFieldsThrough(Accessibility* accessibility) {
    landing_.reset();
    if (accessibility)
        landing_ = std::make_unique<BackspaceLanding>(*accessibility, Clock::system());
}

int32_t X11KeySource::focusPid() {
    return processes_.pidOf(focusWindow_.load());
}

// libatspi hands its events over inside any call to it, so a notice may come while the sink
// reads the field for a key: it waits until that key is answered, one sink call at a time.
void X11KeySource::focusMoved(bool toSecureField) {
    if (!sink_)
        return;
    focusMove_ = focusMove_.value_or(false) || toSecureField;
    if (!inSink_)
        deliverFocusMove();
}

void X11KeySource::deliverFocusMove() {
    const std::optional<bool> move = std::exchange(focusMove_, std::nullopt);
    if (move && sink_)
        sink_->focusChanged(*move);
}

void X11KeySource::dispatch() {
    drainEventFd(itemsFd_);
    if (!thread_)
        return;
    for (const X11KeyItem& item : thread_->takeItems()) {
        if (!thread_ || !sink_)
            return;
        if (item.focusSerial != focusSerial_) {
            focusSerial_ = item.focusSerial;
            processes_.forget();
        }
        inSink_ = true;
        const bool stopped = !dispatchItem(item);
        inSink_ = false;
        if (stopped)
            return;
        deliverFocusMove();
    }
}

// False when the source stopped.
bool X11KeySource::dispatchItem(const X11KeyItem& item) {
    switch (item.kind) {
    case X11KeyItem::Kind::press:
        handleKey(item);
        break;
    case X11KeyItem::Kind::release:
        layout_.release(item.keycode);
        break;
    case X11KeyItem::Kind::pointer:
        if (deadState_)
            xkb_compose_state_reset(deadState_.get());
        pendingDeadKey_ = 0; // the grab thread dropped it
        sink_->pointerDown();
        break;
    case X11KeyItem::Kind::held:
        handleHeld(item);
        break;
    case X11KeyItem::Kind::deadKeyLapsed:
        handDeadKeyBack(item);
        break;
    case X11KeyItem::Kind::keymap:
        layout_.refresh(item.keymap);
        if (item.keymapChanges > injectorKeymap_) {
            injectorKeymap_ = item.keymapChanges;
            injector_.keymapChanged();
        }
        break;
    case X11KeyItem::Kind::lost:
        deliverStop();
        return false;
    }
    return true;
}

void X11KeySource::deliverStop() {
    // The grab connection is gone, and with it every grab: the source stops, the sink's
    // probe finds it stopped and the sink stops too (the program then starts over).
    KeySink* sink = sink_;
    stop();
    if (sink)
        sink->interrupted(KeySourceInterruption::userInput);
}

void X11KeySource::handleKey(const X11KeyItem& item) {
    if (layout_.isModifierKey(item.keycode)) {
        layout_.press(item.keycode);
        return;
    }
    KeyEvent event = layout_.press(item.keycode);
    event.pid = processes_.pidOf(item.window);
    event.window = item.window;
    event.delivery = KeyDelivery::observed;
    event.isSecureInput = item.isSecureInput;
    sink_->keyDown(event);
    // A key observed while the keyboard was frozen reaches the application only when the
    // verdict on the held key is carried out; what the tap types in answer must come after it.
    if (injector_.hasQueued() && thread_)
        thread_->awaitCommands(x11timing::verdictCarriedOut);
    flushInjector();
}

void X11KeySource::handleHeld(const X11KeyItem& item) {
    KeyEvent event = layout_.pressWithCoreState(item.keycode, item.coreState);
    event.pid = processes_.pidOf(item.window);
    event.window = item.window;
    event.delivery = KeyDelivery::held;
    const KeyVerdict verdict = sink_->keyDown(event);
    if (!thread_)
        return;

    X11KeyCommand command{item.id,
                          verdict == KeyVerdict::swallow ? X11KeyCommand::Action::swallow
                                                         : X11KeyCommand::Action::replay,
                          {},
                          item.keycode,
                          false,
                          {}};
    xkb_compose_state* dead = deadState_.get();
    bool typesFirst = command.action == X11KeyCommand::Action::swallow;
    if (item.isDeadKey && verdict == KeyVerdict::pass && dead) {
        xkb_compose_state_reset(dead);
        xkb_compose_state_feed(dead, event.keysym);
        if (xkb_compose_state_get_status(dead) == XKB_COMPOSE_COMPOSING) {
            command.action = X11KeyCommand::Action::holdNext;
            command.deadKey = {X11KeyInjector::onScratch(event.keysym)};
            pendingDeadKey_ = event.keysym;
        }
    } else if (item.completes) {
        // The application never saw the dead key. Unless the tap replaced what they make
        // together, it gets the dead key now and then this key, and composes them itself, as
        // with the plain layout (a shortcut after a dead key stays a shortcut).
        if (verdict != KeyVerdict::swallow && pendingDeadKey_ != 0) {
            injector_.pressKeysym(pendingDeadKey_);
            typesFirst = true;
        }
        pendingDeadKey_ = 0;
    }

    if (!thread_->claim(item.id)) {
        // Too late: the grab thread passed the key on, so the edit must not be typed.
        injector_.discard();
        if (sink_)
            sink_->interrupted(KeySourceInterruption::timeout);
        return;
    }
    // Tavelle's events in the held key's place, typed by the grab thread ahead of the user's
    // keys queued behind it (after them for a key that is let through).
    int backspaces = 0;
    if (typesFirst) {
        updateInjectorKeymap();
        command.keys = injector_.take();
        backspaces = injector_.backspacesIn(command.keys).count;
    } else if (verdict == KeyVerdict::pass && event.keysym == XKB_KEY_BackSpace &&
               command.action == X11KeyCommand::Action::replay) {
        backspaces = 1; // the user's own, passed on
    }
    const bool holdsNext = command.action == X11KeyCommand::Action::holdNext;
    if (!sendCommand(std::move(command), event.pid, backspaces)) {
        // Claimed, but answered past the second deadline: the grab thread passed the key on.
        if (holdsNext)
            pendingDeadKey_ = 0;
        injector_.discard();
        if (sink_)
            sink_->interrupted(KeySourceInterruption::timeout);
        return;
    }
    if (injector_.hasQueued())
        thread_->awaitCommands(x11timing::verdictCarriedOut);
    flushInjector();
}

bool X11KeySource::sendCommand(X11KeyCommand command, int32_t pid, int backspaces) {
    const WipedString typed = injector_.takeTypedBefore();
    const uint64_t id = command.id;
    command.awaitsLanding = backspaces > 0 && landing_ && !typed.empty() &&
                            landing_->begin(pid, typed, backspaces, x11timing::fieldCatchesUp);
    const bool awaits = command.awaitsLanding;
    if (!thread_->send(std::move(command)))
        return false;
    if (awaits)
        thread_->landed(id, landing_->await(x11timing::backspacesLand));
    return true;
}

// What Tavelle types goes out through its spare keycodes, which a keymap change (setxkbmap)
// wipes. The change may already be made while the keys pressed before it are still answered
// here: the spare keycodes are mapped again first.
void X11KeySource::updateInjectorKeymap() {
    if (thread_ && thread_->keymapChanges() != injectorKeymap_) {
        injectorKeymap_ = thread_->keymapChanges();
        injector_.keymapChanged();
    }
}

void X11KeySource::flushInjector() {
    if (!injector_.hasQueued())
        return;
    updateInjectorKeymap();
    injector_.flush();
}

void X11KeySource::handDeadKeyBack(const X11KeyItem&) {
    if (pendingDeadKey_ == 0)
        return;
    injector_.pressKeysym(pendingDeadKey_);
    flushInjector();
    pendingDeadKey_ = 0;
}

} // namespace tavelle
