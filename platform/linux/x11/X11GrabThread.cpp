#include "platform/linux/x11/X11GrabThread.h"

#include "platform/linux/keyboard/XkbKeymaps.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11Timing.h"
#include "typing/Keysyms.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

void signalEventFd(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

void drainEventFd(int fd) {
    uint64_t value = 0;
    [[maybe_unused]] ssize_t got = read(fd, &value, sizeof value);
}

X11GrabThread::X11GrabThread(X11KeyInjector& injector, bool composes, int itemsFd,
                             std::atomic<Window>& focusWindow)
    : injector_(injector), composes_(composes), itemsFd_(itemsFd), focusWindow_(focusWindow),
      order_([this](uint32_t keycode) { return isModifier(keycode); }) {}

X11GrabThread::~X11GrabThread() {
    stop();
    if (commandsFd_ >= 0)
        ::close(commandsFd_);
}

bool X11GrabThread::open(const char* displayName) {
    commandsFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    dpy_ = XOpenDisplay(displayName);
    if (!dpy_ || commandsFd_ < 0)
        return false;
    XSetIOErrorExitHandler(dpy_, &X11GrabThread::connectionLost, this);
    int event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(dpy_, "XInputExtension", &xiOpcode_, &event, &error) ||
        XIQueryVersion(dpy_, &major, &minor) != Success)
        return false;
    // Grabs, the focus, keyboard grabs and XTest of this connection are the user's keyboard's.
    if (injector_.userPointer() >= 0)
        XISetClientPointer(dpy_, None, injector_.userPointer());
    int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion, xkbError = 0, xkbOpcode = 0;
    if (!XkbQueryExtension(dpy_, &xkbOpcode, &xkbEvent_, &xkbError, &xkbMajor, &xkbMinor))
        return false;
    root_ = DefaultRootWindow(dpy_);
    grabs_.emplace(dpy_);
    mappings_.emplace(dpy_, xkbEvent_, lost_);
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // A table of this thread's own: xkbcommon objects are not shared between threads.
    if (context_ && composes_)
        compose_ = xkb_compose_table_new_from_locale(context_, XkbKeymaps::composeLocale().c_str(),
                                                     XKB_COMPOSE_COMPILE_NO_FLAGS);

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    XISelectEvents(dpy_, root_, &mask, 1);
    focus_.emplace(dpy_, injector_.userPointer(), focusWindow_);
    XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    rebuildGrabs();
    refreshFocus();
    XSync(dpy_, False);
    return !lost_;
}

void X11GrabThread::start() {
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void X11GrabThread::stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        signalEventFd(commandsFd_);
        thread_.join();
    }
    for (XEvent& event : deferred_)
        if (event.type == GenericEvent && event.xcookie.data)
            XFreeEventData(dpy_, &event.xcookie);
    deferred_.clear();
    if (dpy_ && !lost_) {
        releaseEverything();
        XCloseDisplay(dpy_);
    }
    dpy_ = nullptr;
    if (keymap_)
        xkb_keymap_unref(keymap_);
    keymap_ = nullptr;
    if (compose_)
        xkb_compose_table_unref(compose_);
    compose_ = nullptr;
    if (context_)
        xkb_context_unref(context_);
    context_ = nullptr;
}

bool X11GrabThread::send(X11KeyCommand command) {
    if (!handshake_.send(std::move(command)))
        return false;
    signalEventFd(commandsFd_);
    return true;
}

void X11GrabThread::connectionLost(Display*, void* self) {
    static_cast<X11GrabThread*>(self)->lost_ = true;
}

void X11GrabThread::post(X11KeyItem item) {
    item.focusSerial = focus_->serial();
    if (item.kind == X11KeyItem::Kind::press)
        item.isSecureInput = focus_->othersGrab();
    handshake_.post(std::move(item));
    signalEventFd(itemsFd_);
}

// Only a deadline wakes the thread by the clock: while nobody types it sleeps until the
// connection or the main thread has something for it.
int X11GrabThread::pollTimeout() const {
    const auto now = Clock::now();
    std::optional<std::chrono::milliseconds> timeout = handshake_.timeLeft(now);
    // A dead key's time is looked at only while no key is held (checkDeadKey()): one that ran
    // out meanwhile must not make the thread spin.
    const auto deadKey = handshake_.isHolding() ? std::nullopt : deadKey_.timeLeft(now);
    if (deadKey)
        timeout = std::min(timeout.value_or(*deadKey), *deadKey);
    return timeout ? static_cast<int>(timeout->count()) : -1;
}

void X11GrabThread::run() {
    pthread_setname_np(pthread_self(), "tavelle-grab");
    focus_->startRechecking(Clock::now());
    while (!stopping_ && !lost_) {
        pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {commandsFd_, POLLIN, 0}};
        if (XPending(dpy_) == 0 && !lost_)
            poll(fds, 2, pollTimeout());
        if (stopping_ || lost_)
            break;
        drainEventFd(commandsFd_);
        runCommands();
        readEvents();
        pump();
        checkWatchdog();
        checkDeadKey();
        followFocus();
        if (focus_->recheck(Clock::now()))
            followFocus();
        XFlush(dpy_);
    }
    if (lost_)
        post(X11KeyItem{X11KeyItem::Kind::lost});
}

void X11GrabThread::runCommands() {
    const std::deque<X11KeyCommand> commands = handshake_.takeCommands();
    for (const X11KeyCommand& command : commands)
        applyCommand(command);
    if (commands.empty())
        return;
    // The thaw replays the keys queued behind the held one; once the server has it, they
    // have reached the application ahead of anything Tavelle types next.
    XSync(dpy_, False);
    handshake_.commandsApplied(commands.size());
}

void X11GrabThread::applyCommand(const X11KeyCommand& command) {
    // A key passed on meanwhile refuses its verdict (send() said so to the main thread): what
    // it would type must not follow the key it was to replace.
    if (!handshake_.answer(command.id))
        return;
    switch (command.action) {
    case X11KeyCommand::Action::replay:
        if (!command.keys.empty() || command.awaitsLanding) {
            typeInPlace(command, command.keycode);
            break;
        }
        // The quote grabs come back first: the keys queued behind this one meet them.
        endDeadKey();
        XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
        break;
    case X11KeyCommand::Action::swallow:
        if (!command.keys.empty()) {
            typeInPlace(command);
            break;
        }
        // Ending the grab thaws the keyboard and drops the held key. Thawing first
        // (AllowEvents) would replay the queued keys at once, and a quote among them
        // would activate a new grab that this ungrab then ended unanswered.
        endDeadKey();
        XUngrabKeyboard(dpy_, CurrentTime);
        break;
    case X11KeyCommand::Action::holdNext:
        // The dead key is kept from the application, and the key after it is held too: until
        // it comes, a passive grab takes any key press on the focus window. It holds one
        // pressed key at a time, never the keyboard, so another client can grab the keyboard
        // meanwhile. Placed before the dead key is dropped, so the keys queued behind meet it.
        if (grabs_->grabEveryKey()) {
            deadKey_.begin(Clock::now());
            handshake_.keepDeadKey(command.deadKey);
            XUngrabKeyboard(dpy_, CurrentTime);
        } else {
            // Another client grabs a key of this window: the dead key goes on to the application.
            XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
        }
        break;
    }
    XFlush(dpy_);
}

// Types `keys` in place of the held key (or ahead of it: `passed`, its keycode), ahead of the
// user's keys queued behind it. The server is grabbed, so no other client's keys come in
// between; the grab becomes an active one so that it outlives the held key's release and takes
// the queued keys to us; the held key is dropped, and Tavelle's characters are posted, then the
// user's keys again, as typed.
void X11GrabThread::typeInPlace(const X11KeyCommand& command, uint32_t passed) {
    const std::vector<X11KeyInjector::Key>& keys = command.keys;
    auto lock = injector_.hold();
    XGrabServer(dpy_);
    const bool active = XGrabKeyboard(dpy_, grabs_->window(), False, GrabModeAsync, GrabModeSync,
                                      CurrentTime) == GrabSuccess;
    std::vector<X11KeyInjector::Replayed> queued;
    if (passed != 0)
        queued.push_back({passed, true, 0});
    // One pass over what has come in: the key events are the queued keys; the rest (raw events
    // above all, thousands at machine speed) wait for readEvents(), in their order.
    auto take = [&] {
        for (int count = XEventsQueued(dpy_, QueuedAlready); count > 0; --count) {
            XEvent event;
            XNextEvent(dpy_, &event);
            if (event.type == KeyPress || event.type == KeyRelease) {
                queued.push_back({static_cast<uint32_t>(event.xkey.keycode), event.type == KeyPress,
                                  event.xkey.time});
                continue;
            }
            if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_ &&
                !XGetEventData(dpy_, &event.xcookie))
                continue;
            deferred_.push_back(event);
        }
    };
    auto takeQueued = [&](bool grabbed) {
        // Thawed under our active grab, the queue comes to us whole, in one round trip: no
        // other client's request (a key typed through XTest) is carried out meanwhile.
        if (grabbed)
            XAllowEvents(dpy_, AsyncKeyboard, CurrentTime);
        XUngrabKeyboard(dpy_, CurrentTime);
        XSync(dpy_, False);
        take();
    };
    takeQueued(active);
    // The keys posted again meet the quote grabs; the raw events of the user's keys so far are
    // taken in before Tavelle's are expected.
    endDeadKey();
    readEvents();
    // Some applications (Writer) carry out a BackSpace only after what follows it within a few
    // milliseconds. The BackSpaces (Tavelle's, or the held one passed on) go first; what follows
    // waits, the server let go and the keyboard frozen, until the main thread has seen the field
    // carry them out, or else for a fixed pause.
    const X11KeyInjector::Backspaces backspaces = injector_.backspacesIn(keys);
    auto rest = keys.begin() + static_cast<std::ptrdiff_t>(backspaces.end);
    std::vector<X11KeyInjector::Replayed> first;
    if (command.awaitsLanding && passed != 0 && backspaces.count == 0) {
        first.push_back(queued.front());
        queued.erase(queued.begin());
    }
    const int count = backspaces.count + static_cast<int>(first.size());
    const bool follows = rest != keys.end() || !queued.empty();
    if (count > 0 && (follows || command.awaitsLanding)) {
        // The held BackSpace posted again must reach the application, not its own grab.
        if (!first.empty())
            grabs_->armBackspace(false);
        injector_.post(dpy_, {keys.begin(), rest}, first);
        XSync(dpy_, False);
        const bool frozen = XGrabKeyboard(dpy_, grabs_->window(), False, GrabModeAsync,
                                          GrabModeSync, CurrentTime) == GrabSuccess;
        XUngrabServer(dpy_);
        XSync(dpy_, False);
        if (!(command.awaitsLanding && handshake_.awaitLanding(command.id, x11timing::landingReport,
                                                               x11timing::mappingsLookedAt, [this] {
                                                                   mappings_->noteArriving();
                                                               })))
            mappings_->pauseNoting(x11timing::afterEachBackspace * count);
        XGrabServer(dpy_);
        takeQueued(frozen);
        readEvents();
    } else {
        rest = keys.begin();
        queued.insert(queued.begin(), first.begin(), first.end());
    }
    // A key posted again is told from the one it stands for by its server time (milliseconds):
    // posted within the same millisecond as the keys taken out, it could bear the time of
    // another taken-out key still waiting for its own and be taken for that one.
    if (std::any_of(queued.begin(), queued.end(), [](const auto& key) { return key.time != 0; }))
        std::this_thread::sleep_for(x11timing::serverClockMoves);
    // A BackSpace after Tavelle's characters may take them back: it is held too (Tavelle's own
    // BackSpace is on a keycode of its own).
    grabs_->armBackspace(true);
    mappings_->keepLost(queued);
    injector_.post(dpy_, {rest, keys.end()}, queued);
    XUngrabServer(dpy_);
    XSync(dpy_, False);
}

void X11GrabThread::checkWatchdog() {
    const std::optional<X11KeyHandshake::Lapse> lapse = handshake_.lapse(Clock::now());
    if (!lapse)
        return;
    if (!lapse->deadKey.empty()) {
        // The application never saw the dead key before this one: it gets it first, and
        // composes the two itself.
        X11KeyCommand command;
        command.id = lapse->id;
        command.keys = lapse->deadKey;
        command.keycode = lapse->keycode;
        typeInPlace(command, lapse->keycode);
        return;
    }
    endDeadKey();
    XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
    XFlush(dpy_);
}

// No key came after the dead key for long: the main thread hands the dead key to the
// application, which then composes it with the user's next key itself.
void X11GrabThread::checkDeadKey() {
    if (handshake_.isHolding() || !deadKey_.hasLapsed(Clock::now()))
        return;
    endDeadKey();
    XFlush(dpy_);
    postPress(X11KeyItem{X11KeyItem::Kind::deadKeyLapsed});
}

void X11GrabThread::readEvents() {
    while (!lost_ && !deferred_.empty()) {
        XEvent event = deferred_.front();
        deferred_.pop_front();
        handle(event);
    }
    while (!lost_ && XPending(dpy_) > 0) {
        XEvent event;
        XNextEvent(dpy_, &event);
        handle(event);
    }
}

void X11GrabThread::handleRawKey(int sourceid, uint32_t keycode, bool press, uint32_t time) {
    unsigned long original = 0;
    if (!injector_.isOwnEvent(sourceid, keycode, press, &original)) {
        focus_->noteInput();
        // Another key of the user's: a BackSpace after it takes nothing back.
        if (press && !grabs_->isBackspace(keycode) && !isModifier(keycode))
            grabs_->armBackspace(false);
        order_.raw({press, keycode, time});
    } else if (original != 0)
        // A user's key posted again after Tavelle's characters: the press waiting for its grab
        // event now waits for the one of the key posted again.
        order_.retime(press, keycode, static_cast<uint32_t>(original), time);
}

void X11GrabThread::handle(XEvent& event) {
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
        // Events set aside by the take-out have their data already.
        if (!event.xcookie.data && !XGetEventData(dpy_, &event.xcookie))
            return;
        if (event.xcookie.evtype == XI_FocusIn || event.xcookie.evtype == XI_FocusOut) {
            focus_->noticeGrab(*static_cast<const XIFocusOutEvent*>(event.xcookie.data));
            XFreeEventData(dpy_, &event.xcookie);
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        // Slave devices only (their raw events are not held back by a frozen master).
        const bool slave = raw->deviceid == raw->sourceid;
        const auto time = static_cast<uint32_t>(raw->time);
        switch (event.xcookie.evtype) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease:
            if (slave)
                handleRawKey(raw->sourceid, static_cast<uint32_t>(raw->detail),
                             event.xcookie.evtype == XI_RawKeyPress, time);
            break;
        case XI_RawButtonPress:
            if (slave) {
                focus_->noteInput();
                // A click may move the caret or the focus: a pending dead key is dropped.
                if (deadKey_.isPending() && !handshake_.isHolding())
                    endDeadKey();
                order_.raw({false, 0, time});
            }
            break;
        }
        XFreeEventData(dpy_, &event.xcookie);
        return;
    }
    switch (event.type) {
    case KeyPress:
        // On the way to the key that completes a dead key, Shift and friends pass at once.
        if (deadKey_.isPending() && !handshake_.isHolding() && isModifier(event.xkey.keycode))
            passOn();
        else
            order_.grabbed({static_cast<uint32_t>(event.xkey.keycode), event.xkey.state,
                            static_cast<uint32_t>(event.xkey.time)});
        return;
    case FocusIn:
    case FocusOut:
    case PropertyNotify:
    case DestroyNotify:
    case UnmapNotify:
        if (focus_->handle(event))
            followFocus();
        return;
    default:
        break;
    }
    if (event.type == xkbEvent_) {
        const auto& xkb = reinterpret_cast<const XkbAnyEvent&>(event);
        if (xkb.xkb_type != XkbMapNotify && xkb.xkb_type != XkbNewKeyboardNotify)
            return;
        // Tavelle's own keycodes changing is no news to the injector and the grabs. Another
        // client may map a key onto one of its empty spare keycodes all the same (autotype
        // tools take the first empty one): the key source reads the keymap in any case.
        bool onlyReserved = false;
        if (xkb.xkb_type == XkbMapNotify) {
            const auto& map = reinterpret_cast<const XkbMapNotifyEvent&>(event);
            mappings_->note(map.first_key_sym, map.num_key_syms);
            onlyReserved = map.num_key_syms > 0;
            for (int k = 0; k < map.num_key_syms && onlyReserved; ++k)
                onlyReserved = injector_.isReserved(map.first_key_sym + k);
        }
        X11KeyItem item{X11KeyItem::Kind::keymap};
        item.keymapChanges = onlyReserved ? keymapChanges_.load() : ++keymapChanges_;
        item.keymap = keymapNow();
        mappings_->note(item.keymap.get());
        if (!onlyReserved)
            rebuildGrabs();
        post(item);
    }
}

X11KeyOrder::Situation X11GrabThread::situation() const {
    return {handshake_.isHolding(), handshake_.isHoldingDeadKey(), deadKey_.isPending()};
}

// Hands the events to the main thread in the order the key order gives.
void X11GrabThread::pump() {
    using Kind = X11KeyOrder::Step::Kind;
    while (!lost_) {
        const X11KeyOrder::Step step = order_.next(situation());
        switch (step.kind) {
        case Kind::wait:
            return;
        case Kind::click:
            post(X11KeyItem{X11KeyItem::Kind::pointer});
            break;
        case Kind::release:
            post(X11KeyItem{X11KeyItem::Kind::release, step.keycode});
            break;
        case Kind::observed:
            postPress(X11KeyItem{X11KeyItem::Kind::press, step.keycode});
            break;
        case Kind::ungrabbed:
            // The focus moved first, or another client holds the whole keyboard (a password
            // prompt): then the key went to that client, and the press says so (isSecureInput).
            postPress(X11KeyItem{X11KeyItem::Kind::press, step.keycode});
            break;
        case Kind::sync:
            syncAndRead();
            break;
        case Kind::hold:
            if (step.matched)
                focus_->grabOfOursFired();
            hold(step.grabbed);
            break;
        }
    }
}

void X11GrabThread::postPress(X11KeyItem item) {
    // Keys for the root window reach no application: the focus event that moved it away may
    // still be on its way, so ask.
    if (focus_->isNowhere())
        refreshFocus();
    item.window = focus_->window();
    post(item);
}

bool X11GrabThread::isModifier(uint32_t keycode) const {
    if (!keymap_)
        return false;
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, 0, &syms);
    if (count <= 0)
        return false;
    return keysyms::isModifier(syms[0]);
}

// After this, every event the server sent before now has been read. Modifiers passed on the
// way (after a dead key) may free further events: read on until none was passed on.
void X11GrabThread::syncAndRead() {
    for (int round = 0; round < 32 && !lost_; ++round) {
        const uint64_t before = allowed_;
        XSync(dpy_, False);
        readEvents();
        if (allowed_ == before)
            break;
    }
}

void X11GrabThread::passOn() {
    XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
    ++allowed_;
}

// Puts the quote grabs back in place of the grab of every key.
void X11GrabThread::endDeadKey() {
    if (!deadKey_.isPending())
        return;
    deadKey_.end();
    handshake_.keepDeadKey({});
    grabs_->endEveryKey();
}

void X11GrabThread::hold(const X11KeyOrder::Grabbed& core) {
    // The key goes to the focus window of this very moment: the grabs may still sit on the
    // previous one (a focus that moved with its window destroyed sends no FocusOut).
    refreshFocus();
    const uint64_t id = ++nextId_;
    X11KeyItem item{X11KeyItem::Kind::held, core.keycode, core.state, id, focus_->window()};
    item.completes = deadKey_.isPending();
    if (!item.completes)
        item.isDeadKey = grabs_->isDeadKey(core.keycode, core.state & grabbedModifiers);
    item.focusSerial = focus_->serial();
    handshake_.hold(item, Clock::now());
    signalEventFd(itemsFd_);
}

// The keymap as of this point in the event stream, read at once: a client that maps a key just
// before pressing it takes the mapping back soon after. Made in a context of its own, so that
// the main thread owns it alone (xkbcommon objects are not shared between threads).
std::shared_ptr<xkb_keymap> X11GrabThread::keymapNow() {
    xcb_connection_t* connection = XGetXCBConnection(dpy_);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    xkb_context* context = device >= 0 ? xkb_context_new(XKB_CONTEXT_NO_FLAGS) : nullptr;
    if (!context)
        return nullptr;
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    if (!keymap)
        return nullptr;
    return std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref);
}

void X11GrabThread::rebuildGrabs() {
    xcb_connection_t* connection = XGetXCBConnection(dpy_);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    xkb_keymap* keymap = device >= 0 ? xkb_x11_keymap_new_from_device(context_, connection, device,
                                                                      XKB_KEYMAP_COMPILE_NO_FLAGS)
                                     : nullptr;
    if (!keymap)
        return;
    if (keymap_)
        xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    mappings_->note(keymap_);
    auto reserved = [this](uint32_t keycode) { return injector_.isReserved(keycode); };
    // A BackSpace may be grabbed or not at the moment the server takes it: its raw event
    // always waits to see.
    if (grabs_->rebuild(keymap_, compose_, reserved))
        order_.setGrabbedKeycodes(grabs_->grabbedKeycodes());
}

void X11GrabThread::refreshFocus() {
    if (focus_->refresh())
        followFocus();
}

// The grabs follow the focus, but only once no key is held (until then they stay put). A dead
// key still waiting is dropped: the window it was typed for lost the focus. They sit on the
// focus window itself: a grab on an ancestor would make the toolkit see the focus leave and come
// back on every quote.
void X11GrabThread::followFocus() {
    if (grabs_->window() == focus_->window() || handshake_.isHolding())
        return;
    endDeadKey();
    grabs_->moveTo(focus_->window());
}

void X11GrabThread::releaseEverything() {
    endDeadKey();
    if (handshake_.isHolding()) {
        XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
        XUngrabKeyboard(dpy_, CurrentTime);
    }
    handshake_.drop();
    grabs_->ungrabAll();
    XSync(dpy_, False);
}

} // namespace tavelle
