#include "platform/linux/x11/X11KeyInjector.h"

#include "core/Unicode.h"
#include "platform/linux/x11/X11Timing.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <set>
#include <thread>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

// For a master pointer, XInput 2 reports the paired master keyboard as its attachment.
int pairedKeyboard(Display* dpy, int pointer) {
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(dpy, pointer, &count);
    const int keyboard = count > 0 ? info[0].attachment : -1;
    XIFreeDeviceInfo(info);
    return keyboard;
}

} // namespace

X11KeyInjector::X11KeyInjector()
    // BackSpace too: the key source grabs the keymap's BackSpace key while it may take
    // Tavelle's typing back.
    : spare_({0x100201E, 0x100201C, 0x100201D, 0x100201A, 0x1002018, 0x1002019, XK_quotedbl,
              XK_apostrophe, XK_BackSpace}) {}

// Unless close() ran earlier, the connection given to open() must still be open here, since the
// mappings are taken back through it.
X11KeyInjector::~X11KeyInjector() {
    close();
}

bool X11KeyInjector::open(Display* core) {
    close();
    core_ = core;
    int opcode = 0, event = 0, error = 0, major = 0, minor = 0;
    if (!XQueryExtension(core, "XInputExtension", &opcode, &event, &error) ||
        !XTestQueryExtension(core, &event, &error, &major, &minor))
        return false;
    lost_ = false;
    userPointer_ = -1;
    XIGetClientPointer(core, None, &userPointer_);
    own_ = XOpenDisplay(DisplayString(core));
    if (!own_)
        return false;
    XSetIOErrorExitHandler(
        own_, [](Display*, void* self) { static_cast<X11KeyInjector*>(self)->lost_ = true; }, this);
    major = 2;
    minor = 2;
    if (XIQueryVersion(own_, &major, &minor) != Success) {
        close();
        return false;
    }
    // XTest on this connection types through the user's keyboard and its XTEST slave.
    if (userPointer_ >= 0)
        XISetClientPointer(own_, None, userPointer_);
    const int keyboard = userPointer_ >= 0 ? pairedKeyboard(own_, userPointer_) : -1;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(own_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
        if (info[i].use == XISlaveKeyboard && info[i].attachment == keyboard &&
            std::string(info[i].name).find("XTEST") != std::string::npos)
            xtestKeyboard_ = info[i].deviceid;
    XIFreeDeviceInfo(info);
    std::lock_guard lock(mutex_);
    if (xtestKeyboard_ < 0 || !chooseKeycodes()) {
        close();
        return false;
    }
    XSync(core_, False);
    return true;
}

void X11KeyInjector::close() {
    queue_.clear();
    if (lost_) {
        // The display is gone and took the mappings with it.
        own_ = nullptr;
        core_ = nullptr;
    }
    // Gives back the keycodes that still carry Tavelle's keysyms.
    if (core_)
        spare_.giveBack(core_, lookup_, scratch_.inUse());
    if (own_)
        XCloseDisplay(own_);
    own_ = nullptr;
    core_ = nullptr;
    xtestKeyboard_ = -1;
    spare_.clear();
    scratch_.reset({});
    lookup_.clear();
    stale_.clear();
    ownEvents_.clear();
}

bool X11KeyInjector::chooseKeycodes() {
    if (!spare_.choose(core_, lookup_))
        return false;
    scratch_.reset(spare_.scratchKeycodes());
    return true;
}

void X11KeyInjector::keymapChanged() {
    if (!own_)
        return;
    std::lock_guard lock(mutex_);
    lookup_.read(core_);
    if (!spare_.intact(lookup_))
        chooseKeycodes();
}

bool X11KeyInjector::keyFor(uint32_t keysym, Key& key) {
    unsigned long lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    const bool cased = lower != upper;
    std::lock_guard lock(mutex_);
    if (const std::optional<uint32_t> keycode = spare_.permanentFor(keysym)) {
        key = Key{{*keycode, false, false}, 0};
        return true;
    }
    const auto reserved = [this](uint32_t keycode) { return spare_.isReserved(keycode); };
    if (const std::optional<X11KeySequence::Key> found = lookup_.find(keysym, reserved)) {
        key = Key{*found, 0};
        return true;
    }
    if (scratch_.empty())
        return false;
    key = Key{{0, cased && keysym == upper, cased}, keysym};
    return true;
}

bool X11KeyInjector::pressBackspace() {
    if (!isOpen())
        return false;
    Key key;
    if (!keyFor(XK_BackSpace, key))
        return false;
    queue_.push_back(key);
    return true;
}

bool X11KeyInjector::isBackspace(const Key& key) const {
    const uint32_t keycode = spare_.keycodeOf(XK_BackSpace);
    return key.keysym == 0 && keycode != 0 && key.key.keycode == keycode;
}

// For BackSpace, BackSpace, a, this gives end 2 and count 2; for a, BackSpace, b, it gives end 2
// and count 1. Both stay 0 when there is none.
X11KeyInjector::Backspaces X11KeyInjector::backspacesIn(const std::vector<Key>& keys) const {
    Backspaces found;
    for (size_t i = 0; i < keys.size(); ++i)
        if (isBackspace(keys[i])) {
            found.end = i + 1;
            ++found.count;
        }
    return found;
}

WipedString X11KeyInjector::takeTypedBefore() {
    WipedString typed = typedBefore_;
    wipeString(typedBefore_);
    return typed;
}

void X11KeyInjector::discard() {
    queue_.clear();
    wipeString(typedBefore_);
}

bool X11KeyInjector::pressKeysym(uint32_t keysym) {
    // On a scratch keycode: the keymap's own key for it may be one the key source grabs.
    if (!isOpen() || scratch_.empty() || keysym == 0)
        return false;
    queue_.push_back(onScratch(keysym));
    return true;
}

// All of the character or nothing: a part of it typed would be a character the tap never
// asked for.
bool X11KeyInjector::typeCharacter(std::string_view character) {
    if (!isOpen() || character.empty() || !unicode::isWellFormed(character))
        return false;
    std::vector<Key> keys;
    for (const int32_t scalar : unicode::scalars(character)) {
        Key key;
        const uint32_t keysym = xkb_utf32_to_keysym(static_cast<uint32_t>(scalar));
        if (keysym == 0 || !keyFor(keysym, key))
            return false;
        keys.push_back(key);
    }
    queue_.insert(queue_.end(), keys.begin(), keys.end());
    return true;
}

// Empties the queue before taking the lock: mutex_ doesn't guard queue_, so this belongs on the
// thread that queues. Keys settled here pass through the resolve() in post() untouched.
std::vector<X11KeyInjector::Key> X11KeyInjector::take() {
    std::vector<Key> keys;
    keys.swap(queue_);
    // Scratch keycodes are mapped here, before the grab thread grabs the server, so that the
    // applications can take in the new mapping ahead of the keys.
    std::lock_guard lock(mutex_);
    if (own_ && !lost_)
        resolve(own_, keys);
    return keys;
}

void X11KeyInjector::resolve(Display* dpy, std::vector<Key>& keys) {
    for (Key& key : keys) {
        if (key.keysym == 0 || scratch_.empty())
            continue;
        key.key.keycode = scratch_.keycodeFor(dpy, key.keysym);
        key.keysym = 0;
    }
}

bool X11KeyInjector::isOwnEvent(int sourceid, uint32_t keycode, bool press,
                                unsigned long* original) {
    if (sourceid != xtestKeyboard_.load())
        return false;
    return ownEvents_.take(keycode, press, original, std::chrono::steady_clock::now());
}

bool X11KeyInjector::isReserved(uint32_t keycode) const {
    return spare_.isReserved(keycode);
}

// A key whose keycode was emptied since its press would reach the application as nothing: it is
// tapped on a scratch keycode that types the same, with the modifiers posted again around it.
std::vector<X11KeyInjector::Replayed>
X11KeyInjector::keptMappings(Display* dpy, const std::vector<Replayed>& given) {
    std::vector<Replayed> replay;
    for (const Replayed& r : given) {
        // Releases, and presses whose mapping is still there (keysym 0), go through unchanged.
        if (!r.press || r.keysym == 0 || scratch_.empty()) {
            replay.push_back(r);
            continue;
        }
        std::vector<Key> key{Key{{0, false, false}, r.keysym}};
        resolve(dpy, key);
        // One press becomes a press and a release, so the result can be longer than what was
        // given. Time 0 makes isOwnEvent() report no user event behind them.
        replay.push_back({key[0].key.keycode, true, 0});
        replay.push_back({key[0].key.keycode, false, 0});
    }
    return replay;
}

bool X11KeyInjector::post(Display* dpy, const std::vector<Key>& keys,
                          const std::vector<Replayed>& given) {
    if (lost_)
        return false;
    std::vector<Key> mapped = keys;
    resolve(dpy, mapped);
    std::vector<X11KeySequence::Key> resolved;
    bool all = true;
    for (const Key& key : mapped) {
        if (key.key.keycode != 0)
            resolved.push_back(key.key);
        all = all && key.key.keycode != 0;
    }
    const std::vector<Replayed> replay = keptMappings(dpy, given);

    X11KeySequence::State state;
    char bits[32] = {};
    XQueryKeymap(dpy, bits);
    for (uint32_t keycode = 0; keycode < 256; ++keycode)
        if (bits[keycode / 8] & (1 << (keycode % 8)))
            state.down.insert(keycode);
    XkbStateRec xkb{};
    const bool haveState = XkbGetState(dpy, XkbUseCoreKbd, &xkb) == Success;
    state.capsLock = haveState && (xkb.locked_mods & LockMask);
    state.stale = stale_;
    std::vector<X11KeySequence::Event> replayed;
    for (const Replayed& r : replay)
        replayed.push_back({r.keycode, r.press});
    size_t replayFrom = 0;
    const std::vector<X11KeySequence::Event> events =
        X11KeySequence::build(resolved, replayed, lookup_.modifiers(), state, &replayFrom);

    const auto now = std::chrono::steady_clock::now();
    for (const auto& event : events) {
        const unsigned long original =
            event.replayed >= 0 ? replay[static_cast<size_t>(event.replayed)].time : 0;
        ownEvents_.expect(event.keycode, event.press, original, now);
    }
    // Keys of the keymap are read in its first group.
    const bool otherGroup = haveState && xkb.group != 0 &&
                            std::any_of(resolved.begin(), resolved.end(),
                                        [&](const auto& k) { return !isReserved(k.keycode); });
    for (size_t i = 0; i < events.size(); ++i) {
        if (otherGroup && i == 0)
            XkbLockGroup(dpy, XkbUseCoreKbd, 0);
        if (otherGroup && i == replayFrom)
            XkbLockGroup(dpy, XkbUseCoreKbd, xkb.locked_group);
        all = XTestFakeKeyEvent(dpy, events[i].keycode, events[i].press ? True : False,
                                CurrentTime) != 0 &&
              all;
        if (x11timing::betweenInjectedEvents.count() > 0)
            std::this_thread::sleep_for(x11timing::betweenInjectedEvents);
    }
    if (otherGroup && replayFrom >= events.size())
        XkbLockGroup(dpy, XkbUseCoreKbd, xkb.locked_group);
    for (const auto& event : events)
        if (lookup_.modifiers().modifierKeycodes.count(event.keycode)) {
            if (event.press)
                stale_.insert(event.keycode);
            else
                stale_.erase(event.keycode);
        }
    return all && !lost_;
}

bool X11KeyInjector::flush() {
    // Typed from the main thread, with nothing held behind it: nothing waits for a landing.
    wipeString(typedBefore_);
    if (!own_ || lost_) {
        queue_.clear();
        return false;
    }
    if (queue_.empty())
        return true;
    std::lock_guard lock(mutex_);
    const bool posted = post(own_, queue_, {});
    queue_.clear();
    XSync(own_, False);
    return posted && !lost_;
}

} // namespace tavelle
