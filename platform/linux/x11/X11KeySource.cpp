#include "platform/linux/x11/X11KeySource.h"

#include "platform/linux/XkbKeymaps.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeyboardLayout.h"
#include "platform/linux/x11/X11QuoteKeys.h"
#include "platform/linux/x11/X11Timing.h"
#include "platform/linux/x11/X11WindowProcess.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XInput2.h>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

using Clock = std::chrono::steady_clock;

struct X11KeySource::Item {
    enum class Kind { press, release, pointer, held, keymap, lost };
    Kind kind = Kind::press;
    uint32_t keycode = 0;
    uint32_t coreState = 0;
    uint64_t id = 0;
    Window window = None;
    uint64_t focusSerial = 0;   // changes whenever the focus moved, even to a reused window id
    bool isDeadKey = false;     // a held dead key that may become a quote
    bool completes = false;     // the held key that follows such a dead key
    bool isSecureInput = false; // another client holds the keyboard (a password prompt)
};

struct X11KeySource::Command {
    enum class Action { replay, swallow, holdNext };
    uint64_t id = 0;
    Action action = Action::replay;
};

namespace {

void signalFd(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(fd, &one, sizeof one);
}

void drainFd(int fd) {
    uint64_t value = 0;
    [[maybe_unused]] ssize_t got = read(fd, &value, sizeof value);
}

// Errors of single requests (a grab another client holds, a window that just went away) are
// expected and harmless.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}
int ignoreIOError(Display*) {
    return 0;
}

std::string composeLocale() {
    return XkbKeymaps::composeLocale();
}

} // namespace

// Owns the grabbing connection. The main thread talks to it only through the two queues.
class X11KeySource::GrabThread {
public:
    GrabThread(X11KeySource& owner) : owner_(owner) {}

    ~GrabThread() {
        stop();
        if (commandsFd_ >= 0)
            ::close(commandsFd_);
    }

    bool open(const char* displayName) {
        commandsFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        dpy_ = XOpenDisplay(displayName);
        if (!dpy_ || commandsFd_ < 0)
            return false;
        XSetIOErrorExitHandler(dpy_, &GrabThread::connectionLost, this);
        int event = 0, error = 0;
        int major = 2, minor = 2;
        if (!XQueryExtension(dpy_, "XInputExtension", &xiOpcode_, &event, &error) ||
            XIQueryVersion(dpy_, &major, &minor) != Success)
            return false;
        // Grabs, the focus and keyboard grabs of this connection are the user's keyboard's,
        // never those of Tavelle's own master.
        if (owner_.injector_.userPointer() >= 0)
            XISetClientPointer(dpy_, None, owner_.injector_.userPointer());
        int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion, xkbError = 0, xkbOpcode = 0;
        if (!XkbQueryExtension(dpy_, &xkbOpcode, &xkbEvent_, &xkbError, &xkbMajor, &xkbMinor))
            return false;
        root_ = DefaultRootWindow(dpy_);
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // A table of this thread's own: xkbcommon objects are not shared between threads.
        if (context_ && owner_.compose_)
            compose_ = xkb_compose_table_new_from_locale(context_, composeLocale().c_str(),
                                                         XKB_COMPOSE_COMPILE_NO_FLAGS);

        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllDevices, sizeof bits, bits};
        XISelectEvents(dpy_, root_, &mask, 1);
        XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
        // Focus events on the root tell when the focus comes from or falls back to it (a
        // focused window that is destroyed sends nothing itself).
        XSelectInput(dpy_, root_, PropertyChangeMask | FocusChangeMask);
        netActiveWindow_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
        rebuildGrabs();
        refreshFocus();
        XSync(dpy_, False);
        return !lost_;
    }

    void start() {
        stopping_ = false;
        thread_ = std::thread([this] { run(); });
    }

    void stop() {
        if (thread_.joinable()) {
            stopping_ = true;
            signalFd(commandsFd_);
            thread_.join();
        }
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

    std::deque<Item> takeItems() {
        std::lock_guard lock(mutex_);
        std::deque<Item> items;
        items.swap(items_);
        return items;
    }

    // The main thread takes a held key over; false when the grab thread already let it go.
    bool claim(uint64_t id, Command::Action action) {
        std::lock_guard lock(mutex_);
        if (id <= released_)
            return false;
        claimed_ = id;
        claimedAction_ = action;
        return true;
    }

    void send(Command command) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(command);
            ++sentCommands_;
        }
        signalFd(commandsFd_);
    }

    // Waits until the server has carried out every verdict sent so far, so that keys it
    // held back have reached the application; false when that took longer than `limit`.
    bool awaitCommands(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return commandsApplied_.wait_for(lock, limit,
                                         [&] { return appliedCommands_ >= sentCommands_; });
    }

private:
    struct Raw {
        bool press = true;
        uint32_t keycode = 0;
        Time time = 0;
        bool synced = false;
    };
    struct Frozen {
        uint64_t id = 0;
        Clock::time_point deadline;
        bool isDeadKey = false;
    };

    static void connectionLost(Display*, void* self) {
        auto* thread = static_cast<GrabThread*>(self);
        thread->lost_ = true;
    }

    // Asked only when a grab of ours did not fire: a grab of our own for a moment tells.
    bool keyboardGrabbedByOther() {
        const int status =
            XGrabKeyboard(dpy_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status == GrabSuccess)
            XUngrabKeyboard(dpy_, CurrentTime);
        return status == AlreadyGrabbed || status == GrabFrozen;
    }

    void post(Item item) {
        item.focusSerial = focusSerial_;
        if (item.kind == Item::Kind::press)
            item.isSecureInput = othersGrab_;
        {
            std::lock_guard lock(mutex_);
            items_.push_back(item);
        }
        signalFd(owner_.itemsFd_);
    }

    void run() {
        auto lastFocusCheck = Clock::now();
        while (!stopping_ && !lost_) {
            int timeout = static_cast<int>(x11timing::focusRecheck.count());
            if (frozen_) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    frozen_->deadline - Clock::now());
                timeout = std::max<int>(0, static_cast<int>(left.count()) + 1);
            }
            pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {commandsFd_, POLLIN, 0}};
            if (XPending(dpy_) == 0 && !lost_)
                poll(fds, 2, timeout);
            if (stopping_ || lost_)
                break;
            drainFd(commandsFd_);
            runCommands();
            readEvents();
            pump();
            checkWatchdog();
            afterAnswer();
            if (Clock::now() - lastFocusCheck >= x11timing::focusRecheck) {
                refreshFocus();
                lastFocusCheck = Clock::now();
            }
            XFlush(dpy_);
        }
        if (lost_)
            post(Item{Item::Kind::lost});
    }

    void runCommands() {
        std::deque<Command> commands;
        {
            std::lock_guard lock(mutex_);
            commands.swap(commands_);
        }
        for (const Command& command : commands)
            applyCommand(command);
        if (commands.empty())
            return;
        // The thaw replays the keys queued behind the held one; once the server has it, they
        // have reached the application ahead of anything Tavelle types next.
        XSync(dpy_, False);
        {
            std::lock_guard lock(mutex_);
            appliedCommands_ += commands.size();
        }
        commandsApplied_.notify_all();
    }

    void applyCommand(const Command& command) {
        if (!frozen_ || frozen_->id != command.id)
            return;
        frozen_.reset();
        switch (command.action) {
        case Command::Action::replay:
            XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
            deadMode_ = false;
            break;
        case Command::Action::swallow:
            // Ending the grab thaws the keyboard and drops the held key. Thawing first
            // (AllowEvents) would replay the queued keys at once, and a quote among them
            // would activate a new grab that this ungrab then ended unanswered.
            XUngrabKeyboard(dpy_, CurrentTime);
            deadMode_ = false;
            break;
        case Command::Action::holdNext:
            // The dead key is kept from the application; the key after it is held too.
            if (XGrabKeyboard(dpy_, grabWindow_, False, GrabModeAsync, GrabModeSync,
                              CurrentTime) == GrabSuccess) {
                deadMode_ = true;
                allowNext();
            } else {
                XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
            }
            break;
        }
        XFlush(dpy_);
    }

    void checkWatchdog() {
        if (!frozen_ || Clock::now() < frozen_->deadline)
            return;
        Command::Action action = Command::Action::replay;
        {
            std::lock_guard lock(mutex_);
            if (claimed_ == frozen_->id) {
                // The main thread is typing the answer; it gets a second period to finish,
                // and then its answer is applied without it.
                if (Clock::now() - frozen_->deadline < x11timing::watchdog)
                    return;
                action = claimedAction_ == Command::Action::swallow ? Command::Action::swallow
                                                                    : Command::Action::replay;
            }
            released_ = frozen_->id;
        }
        if (action == Command::Action::swallow)
            XUngrabKeyboard(dpy_, CurrentTime);
        else
            XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
        if (deadMode_)
            XUngrabKeyboard(dpy_, CurrentTime);
        deadMode_ = false;
        frozen_.reset();
        XFlush(dpy_);
    }

    void readEvents() {
        while (!lost_ && XPending(dpy_) > 0) {
            XEvent event;
            XNextEvent(dpy_, &event);
            handle(event);
        }
    }

    void handle(XEvent& event) {
        if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
            if (!XGetEventData(dpy_, &event.xcookie))
                return;
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            // Slave devices only (their raw events are not held back by a frozen master), and
            // not Tavelle's own typing.
            const bool slave = raw->deviceid == raw->sourceid;
            const bool own = raw->sourceid == owner_.injector_.ownSlave();
            switch (event.xcookie.evtype) {
            case XI_RawKeyPress:
            case XI_RawKeyRelease:
                if (slave && !own)
                    deferred_.push_back(Raw{event.xcookie.evtype == XI_RawKeyPress,
                                            static_cast<uint32_t>(raw->detail), raw->time});
                break;
            case XI_RawButtonPress:
                if (slave && !own) {
                    // A click may move the caret or the focus: a pending dead key is dropped.
                    if (deadMode_ && !frozen_) {
                        XUngrabKeyboard(dpy_, CurrentTime);
                        deadMode_ = false;
                    }
                    deferred_.push_back(Raw{false, 0, raw->time});
                }
                break;
            }
            XFreeEventData(dpy_, &event.xcookie);
            return;
        }
        switch (event.type) {
        case KeyPress:
            // On the way to the key that completes a dead key, Shift and friends pass at once.
            if (deadMode_ && !frozen_ && isModifier(event.xkey.keycode))
                allowNext();
            else
                cores_.push_back(event.xkey);
            return;
        case KeyRelease:
            if (deadMode_)
                allowNext();
            return;
        case FocusIn:
        case FocusOut:
            ++focusSerial_;
            refreshFocus();
            return;
        case PropertyNotify:
            if (event.xproperty.atom == netActiveWindow_)
                refreshFocus();
            return;
        default:
            break;
        }
        if (event.type == xkbEvent_) {
            const auto& xkb = reinterpret_cast<const XkbAnyEvent&>(event);
            if (xkb.xkb_type == XkbMapNotify) {
                const auto& map = reinterpret_cast<const XkbMapNotifyEvent&>(event);
                // Tavelle's own keycodes changing is no news.
                bool onlyReserved = map.num_key_syms > 0;
                for (int k = 0; k < map.num_key_syms && onlyReserved; ++k)
                    onlyReserved = owner_.injector_.isReserved(map.first_key_sym + k);
                if (onlyReserved)
                    return;
            }
            if (xkb.xkb_type == XkbMapNotify || xkb.xkb_type == XkbNewKeyboardNotify) {
                rebuildGrabs();
                post(Item{Item::Kind::keymap});
            }
        }
    }

    // Hands raw events to the main thread in server order. A press that a grab may hold waits
    // for its grab event (same key, same time) so that the held key keeps its place.
    void pump() {
        while (!deferred_.empty() && !lost_) {
            Raw& raw = deferred_.front();
            if (raw.keycode == 0) { // a click
                post(Item{Item::Kind::pointer});
                deferred_.pop_front();
                continue;
            }
            // Keys for the root window reach no application: the focus event that moved it
            // away may still be on its way, so ask.
            if (raw.press && (focus_ == root_ || focus_ == None))
                refreshFocus();
            // While a dead key is held, any key after it may come to us through the grab
            // that takes the key completing it.
            const bool afterDeadKey = deadMode_ || (frozen_ && frozen_->isDeadKey);
            const bool mayBeHeld = (afterDeadKey && !isModifier(raw.keycode)) ||
                                   grabbedKeycodes_.test(raw.keycode & 0xff);
            if (!raw.press) {
                post(Item{Item::Kind::release, raw.keycode});
                deferred_.pop_front();
                continue;
            }
            if (!mayBeHeld) {
                post(Item{Item::Kind::press, raw.keycode, 0, 0, focus_});
                deferred_.pop_front();
                continue;
            }
            if (frozen_)
                return; // its grab event comes once the held key is answered
            if (deadMode_ && !cores_.empty() && cores_.front().type == KeyPress &&
                cores_.front().time < raw.time) {
                // A key the dead-key grab took whose raw event was handed on already.
                const XKeyEvent older = cores_.front();
                cores_.pop_front();
                hold(older);
                continue;
            }
            auto core = findCore(KeyPress, raw);
            if (!core && !raw.synced) {
                syncAndRead(raw);
                continue;
            }
            const Raw taken = raw;
            deferred_.pop_front();
            if (!core) {
                // No grab took it: the focus moved first, or another client holds the whole
                // keyboard (a password prompt). Then the key went to that client, not to the
                // focus window, and nothing may be typed for it.
                if (!deadMode_)
                    othersGrab_ = keyboardGrabbedByOther();
                Item item{Item::Kind::press, taken.keycode, 0, 0, focus_};
                post(item);
                continue;
            }
            othersGrab_ = false;
            hold(*core);
        }
        // A grab event without a raw event (raw events missed): held all the same.
        while (!cores_.empty() && deferred_.empty() && !frozen_ && !lost_) {
            XKeyEvent core = cores_.front();
            cores_.pop_front();
            hold(core);
        }
    }

    bool isModifier(uint32_t keycode) const {
        if (!keymap_)
            return false;
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, 0, &syms);
        if (count <= 0)
            return false;
        const xkb_keysym_t keysym = syms[0];
        return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
               (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Last_Group_Lock) ||
               keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
    }

    // After this, every event the server sent before now has been read. Releases and
    // modifiers let through on the way (dead-key mode) may free further events: read on
    // until none was let through.
    void syncAndRead(Raw& raw) {
        raw.synced = true;
        for (int round = 0; round < 32 && !lost_; ++round) {
            const uint64_t before = allowed_;
            XSync(dpy_, False);
            readEvents();
            if (allowed_ == before)
                break;
        }
    }

    void allowNext() {
        XAllowEvents(dpy_, SyncKeyboard, CurrentTime);
        ++allowed_;
    }

    std::optional<XKeyEvent> findCore(int type, const Raw& raw) {
        for (auto it = cores_.begin(); it != cores_.end(); ++it)
            if (it->type == type && it->keycode == raw.keycode && it->time == raw.time) {
                XKeyEvent found = *it;
                cores_.erase(it);
                return found;
            }
        return std::nullopt;
    }

    void hold(const XKeyEvent& core) {
        // The key goes to the focus window of this very moment: the grabs may still sit on the
        // previous one (a focus that moved with its window destroyed sends no FocusOut).
        refreshFocus();
        const uint64_t id = ++nextId_;
        Item item{Item::Kind::held, static_cast<uint32_t>(core.keycode), core.state, id, focus_};
        item.completes = deadMode_;
        if (!deadMode_) {
            auto found = deadGrabs_.find({core.keycode, core.state & grabbedModifiers});
            item.isDeadKey = found != deadGrabs_.end() && found->second;
        }
        frozen_ = Frozen{id, Clock::now() + x11timing::watchdog, item.isDeadKey};
        post(item);
    }

    void rebuildGrabs() {
        xcb_connection_t* connection = XGetXCBConnection(dpy_);
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        xkb_keymap* keymap = device >= 0
                                 ? xkb_x11_keymap_new_from_device(context_, connection, device,
                                                                  XKB_KEYMAP_COMPILE_NO_FLAGS)
                                 : nullptr;
        if (!keymap)
            return;
        if (keymap_)
            xkb_keymap_unref(keymap_);
        keymap_ = keymap;
        std::vector<X11QuoteKeys::Grab> grabs =
            X11QuoteKeys::find(keymap_, compose_, [this](uint32_t keycode) {
                return owner_.injector_.isReserved(keycode);
            });
        if (grabs == grabs_)
            return;
        ungrabAll();
        grabs_ = std::move(grabs);
        grabbedKeycodes_.reset();
        deadGrabs_.clear();
        for (const auto& grab : grabs_) {
            grabbedKeycodes_.set(grab.keycode & 0xff);
            deadGrabs_[{grab.keycode, grab.modifiers}] = grab.isDeadKey;
        }
        grabAll();
    }

    void grabAll() {
        if (grabWindow_ == None)
            return;
        for (const auto& grab : grabs_)
            XGrabKey(dpy_, static_cast<int>(grab.keycode), grab.modifiers, grabWindow_, False,
                     GrabModeAsync, GrabModeSync);
    }

    void ungrabAll() {
        if (grabWindow_ == None)
            return;
        for (const auto& grab : grabs_)
            XUngrabKey(dpy_, static_cast<int>(grab.keycode), grab.modifiers, grabWindow_);
    }

    // The grabs sit on the focus window itself: a grab on an ancestor would make the toolkit
    // see the focus leave and come back on every quote.
    void refreshFocus() {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(dpy_, &focus, &revert);
        if (focus == PointerRoot)
            focus = root_;
        if (focus == focus_)
            return;
        ++focusSerial_;
        if (focus_ != None && focus_ != root_)
            XSelectInput(dpy_, focus_, NoEventMask);
        if (focus != None && focus != root_)
            XSelectInput(dpy_, focus, FocusChangeMask);
        focus_ = focus;
        owner_.focusWindow_ = focus;
        if (frozen_ || deadMode_)
            return; // moved once the held key is answered
        ungrabAll();
        grabWindow_ = focus;
        grabAll();
    }

    void releaseEverything() {
        if (frozen_ || deadMode_) {
            XAllowEvents(dpy_, ReplayKeyboard, CurrentTime);
            XUngrabKeyboard(dpy_, CurrentTime);
        }
        frozen_.reset();
        deadMode_ = false;
        ungrabAll();
        XSync(dpy_, False);
    }

public:
    void afterAnswer() {
        // A focus change seen while a key was held moves the grabs now.
        if (grabWindow_ != focus_ && !frozen_ && !deadMode_) {
            ungrabAll();
            grabWindow_ = focus_;
            grabAll();
        }
    }

    static constexpr uint32_t grabbedModifiers =
        ShiftMask | LockMask | Mod2Mask | Mod3Mask | Mod5Mask;

private:
    X11KeySource& owner_;
    Display* dpy_ = nullptr;
    Window root_ = None;
    int xiOpcode_ = 0;
    int xkbEvent_ = 0;
    Atom netActiveWindow_ = None;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_compose_table* compose_ = nullptr;
    std::vector<X11QuoteKeys::Grab> grabs_;
    std::bitset<256> grabbedKeycodes_;
    std::map<std::pair<uint32_t, uint32_t>, bool> deadGrabs_;
    Window grabWindow_ = None;
    Window focus_ = None;

    std::deque<Raw> deferred_;
    std::deque<XKeyEvent> cores_;
    std::optional<Frozen> frozen_;
    bool deadMode_ = false;
    uint64_t nextId_ = 0;
    uint64_t allowed_ = 0; // SyncKeyboard thaws sent
    uint64_t focusSerial_ = 0;
    bool othersGrab_ = false; // last seen: another client holds the keyboard

    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
    int commandsFd_ = -1;
    std::mutex mutex_;
    std::deque<Item> items_;
    std::deque<Command> commands_;
    uint64_t released_ = 0;
    uint64_t claimed_ = 0;
    uint64_t sentCommands_ = 0;
    uint64_t appliedCommands_ = 0;
    std::condition_variable commandsApplied_;
    Command::Action claimedAction_ = Command::Action::replay;
};

X11KeySource::X11KeySource(Display* core, X11KeyboardLayout& layout, X11KeyInjector& injector,
                           X11WindowProcess& processes, std::shared_ptr<xkb_compose_table> compose)
    : core_(core), layout_(layout), injector_(injector), processes_(processes),
      compose_(std::move(compose)), deadState_(nullptr, xkb_compose_state_unref) {
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(ignoreIOError);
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
    auto thread = std::make_unique<GrabThread>(*this);
    if (!thread->open(DisplayString(core_)))
        return false;
    sink_ = &sink;
    paused_ = false;
    thread_ = std::move(thread);
    thread_->start();
    // The main loop watches one descriptor for the source's whole life.
    signalFd(itemsFd_);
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
    return thread_ != nullptr && !paused_;
}

void X11KeySource::resume() {
    paused_ = false;
}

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

int32_t X11KeySource::focusPid() {
    return processes_.pidOf(focusWindow_.load());
}

void X11KeySource::dispatch() {
    drainFd(itemsFd_);
    if (!thread_)
        return;
    for (const Item& item : thread_->takeItems()) {
        if (!thread_ || !sink_)
            return;
        if (item.focusSerial != focusSerial_) {
            focusSerial_ = item.focusSerial;
            processes_.forget();
        }
        switch (item.kind) {
        case Item::Kind::press:
            handleKey(item);
            break;
        case Item::Kind::release:
            layout_.release(item.keycode);
            break;
        case Item::Kind::pointer:
            if (deadState_)
                xkb_compose_state_reset(deadState_.get());
            if (!paused_)
                sink_->pointerDown();
            break;
        case Item::Kind::held:
            handleHeld(item);
            break;
        case Item::Kind::keymap:
            layout_.refresh();
            injector_.keymapChanged();
            break;
        case Item::Kind::lost:
            deliverStop();
            return;
        }
    }
}

void X11KeySource::deliverStop() {
    // The grab connection is gone, and with it every grab: the source stops, the sink's
    // probe finds it stopped and the sink stops too (the program then starts over).
    KeySink* sink = sink_;
    stop();
    if (sink)
        sink->interrupted(KeySourceInterruption::userInput);
}

void X11KeySource::handleKey(const Item& item) {
    if (layout_.isModifierKey(item.keycode)) {
        layout_.press(item.keycode);
        return;
    }
    KeyEvent event = layout_.press(item.keycode);
    event.pid = processes_.pidOf(item.window);
    event.window = item.window;
    event.delivery = KeyDelivery::observed;
    event.isSecureInput = item.isSecureInput;
    injector_.setTarget(item.window);
    if (paused_)
        return;
    sink_->keyDown(event);
    // A key observed while the keyboard was frozen reaches the application only when the
    // verdict on the held key is carried out; what the tap types in answer must come after it.
    if (injector_.hasQueued() && thread_)
        thread_->awaitCommands(x11timing::verdictCarriedOut);
    injector_.flush();
}

void X11KeySource::handleHeld(const Item& item) {
    KeyEvent event = layout_.pressWithCoreState(item.keycode, item.coreState);
    event.pid = processes_.pidOf(item.window);
    event.window = item.window;
    event.delivery = KeyDelivery::held;
    injector_.setTarget(item.window);
    const KeyVerdict verdict = paused_ ? KeyVerdict::pass : sink_->keyDown(event);
    if (!thread_)
        return;

    Command command{item.id, verdict == KeyVerdict::swallow ? Command::Action::swallow
                                                            : Command::Action::replay};
    xkb_compose_state* dead = deadState_.get();
    if (item.isDeadKey && verdict == KeyVerdict::pass && dead) {
        xkb_compose_state_reset(dead);
        xkb_compose_state_feed(dead, event.keysym);
        if (xkb_compose_state_get_status(dead) == XKB_COMPOSE_COMPOSING)
            command.action = Command::Action::holdNext;
    } else if (item.completes && dead) {
        xkb_compose_state_feed(dead, event.keysym);
        // The application never saw the dead key: what it would have composed is typed here.
        if (verdict == KeyVerdict::pass &&
            xkb_compose_state_get_status(dead) == XKB_COMPOSE_COMPOSED) {
            char text[64] = {};
            const int size = xkb_compose_state_get_utf8(dead, text, sizeof text);
            if (size > 0 && static_cast<size_t>(size) < sizeof text) {
                injector_.typeCharacter(std::string_view(text, static_cast<size_t>(size)));
                command.action = Command::Action::swallow;
            }
        }
        xkb_compose_state_reset(dead);
    }

    if (!thread_->claim(item.id, command.action)) {
        // Too late: the grab thread passed the key on, so the edit must not be typed.
        injector_.discard();
        if (sink_)
            sink_->interrupted(KeySourceInterruption::timeout);
        return;
    }
    // Tavelle's events first, then the user's keys queued behind the held one.
    if (command.action == Command::Action::swallow)
        injector_.flush();
    thread_->send(command);
    if (command.action != Command::Action::swallow)
        injector_.flush();
}

} // namespace tavelle
