#include "platform/linux/x11/X11KeyInjector.h"

#include "core/Unicode.h"
#include "platform/linux/x11/X11ErrorTrap.h"
#include "platform/linux/x11/X11Timing.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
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

// The master device an earlier version typed through; one left by a killed run goes.
constexpr const char* oldMasterName = "Tavelle typing pointer";
constexpr size_t scratchCount = 8;

// Whether a keycode still carries what mapKeycode gave it for this keysym.
bool carries(Display* dpy, uint32_t keycode, uint32_t keysym) {
    unsigned long lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(keycode), 1, &per);
    const bool same = syms && per >= 2 && syms[0] == lower && syms[1] == upper;
    if (syms)
        XFree(syms);
    return same;
}

int findDevice(Display* dpy, const std::string& name) {
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(dpy, XIAllDevices, &count);
    int id = -1;
    for (int i = 0; i < count && id < 0; ++i)
        if (name == info[i].name)
            id = info[i].deviceid;
    XIFreeDeviceInfo(info);
    return id;
}

int pairedKeyboard(Display* dpy, int pointer) {
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(dpy, pointer, &count);
    const int keyboard = count > 0 ? info[0].attachment : -1;
    XIFreeDeviceInfo(info);
    return keyboard;
}

void removeMaster(Display* dpy, int pointer) {
    XIRemoveMasterInfo remove{};
    remove.type = XIRemoveMaster;
    remove.deviceid = pointer;
    remove.return_mode = XIFloating;
    // Gone already (removed by another run at the same moment): nothing left to do.
    X11ErrorTrap trap(dpy);
    XIChangeHierarchy(dpy, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    trap.check();
}

} // namespace

X11KeyInjector::X11KeyInjector()
    // BackSpace too: the key source grabs the keymap's BackSpace key while it may take
    // Tavelle's typing back.
    : permanentKeysyms_{0x100201E, 0x100201C,   0x100201D,     0x100201A,   0x1002018,
                        0x1002019, XK_quotedbl, XK_apostrophe, XK_BackSpace} {}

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
    for (int stale; (stale = findDevice(own_, oldMasterName)) >= 0;)
        removeMaster(own_, stale);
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
    XDisplayKeycodes(core_, &minKeycode_, &maxKeycode_);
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
    if (core_) {
        // Give back the keycodes that still carry Tavelle's keysyms.
        readCoreMap();
        std::vector<std::pair<uint32_t, uint32_t>> mine; // keycode, keysym (0: any of ours)
        for (size_t i = 0; i < permanentKeycodes_.size(); ++i)
            mine.emplace_back(permanentKeycodes_[i], permanentKeysyms_[i]);
        for (const Scratch& s : scratch_)
            mine.emplace_back(s.keycode, s.keysym);
        for (auto [keycode, keysym] : mine) {
            if (keycode < static_cast<uint32_t>(minKeycode_) ||
                keycode > static_cast<uint32_t>(maxKeycode_) || perKeycode_ == 0)
                continue;
            // A keymap loaded since may have given the keycode a real key: that one stays.
            const size_t offset = static_cast<size_t>(keycode - minKeycode_) * perKeycode_;
            unsigned long lower = keysym, upper = keysym;
            if (keysym)
                XConvertCase(keysym, &lower, &upper);
            bool ours = false, other = false;
            for (int column = 0; column < perKeycode_; ++column) {
                const unsigned long sym = coreMap_[offset + column];
                if (sym == NoSymbol)
                    continue;
                const bool match = keysym ? sym == lower || sym == upper : sym >= 0x1000000;
                ours = ours || match;
                other = other || !match;
            }
            if (!ours || other)
                continue;
            std::vector<KeySym> none(perKeycode_, NoSymbol);
            XChangeKeyboardMapping(core_, keycode, perKeycode_, none.data(), 1);
        }
        XDeleteProperty(core_, DefaultRootWindow(core_), keycodesAtom());
        XSync(core_, False);
    }
    if (own_)
        XCloseDisplay(own_);
    own_ = nullptr;
    core_ = nullptr;
    xtestKeyboard_ = -1;
    permanentKeycodes_.clear();
    scratch_.clear();
    stale_.clear();
    for (auto& word : reserved_)
        word = 0;
    std::lock_guard lock(expectedMutex_);
    expected_.clear();
}

bool X11KeyInjector::isReserved(uint32_t keycode) const {
    if (keycode >= 256)
        return false;
    return (reserved_[keycode / 64].load() >> (keycode % 64)) & 1u;
}

void X11KeyInjector::reserve(uint32_t keycode) {
    if (keycode < 256)
        reserved_[keycode / 64] |= uint64_t(1) << (keycode % 64);
}

void X11KeyInjector::readCoreMap() {
    if (!core_)
        return;
    int per = 0;
    const int count = maxKeycode_ - minKeycode_ + 1;
    KeySym* map = XGetKeyboardMapping(core_, minKeycode_, count, &per);
    coreMap_.assign(map, map + static_cast<size_t>(count) * per);
    perKeycode_ = per;
    XFree(map);

    modifiers_ = {};
    if (XModifierKeymap* modmap = XGetModifierMapping(core_)) {
        for (int index = 0; index < 8; ++index)
            for (int k = 0; k < modmap->max_keypermod; ++k) {
                const uint32_t keycode = modmap->modifiermap[index * modmap->max_keypermod + k];
                if (keycode == 0)
                    continue;
                modifiers_.modifierKeycodes.insert(keycode);
                if (index == ShiftMapIndex)
                    modifiers_.shiftKeycodes.insert(keycode);
                const size_t offset = static_cast<size_t>(keycode - minKeycode_) * per;
                if (index == LockMapIndex && per > 0 && offset < coreMap_.size() &&
                    coreMap_[offset] == XK_Caps_Lock)
                    modifiers_.capsLockKeycode = keycode;
            }
        XFreeModifiermap(modmap);
    }
    const KeyCode shift = XKeysymToKeycode(core_, XK_Shift_L);
    modifiers_.shiftKeycode = modifiers_.shiftKeycodes.count(shift) ? shift
                              : modifiers_.shiftKeycodes.empty()
                                  ? 0
                                  : *modifiers_.shiftKeycodes.begin();
}

void X11KeyInjector::mapKeycode(Display* dpy, uint32_t keycode, uint32_t keysym) {
    // A letter gets its lower and upper case at the first two levels of every group, as the
    // server would make of it anyway; anything else the same keysym in every column, so that
    // Shift, Caps Lock and the group change nothing.
    unsigned long lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    int per = 0;
    XFree(XGetKeyboardMapping(dpy, keycode, 1, &per));
    per = std::max(per, 2);
    std::vector<KeySym> syms(per, keysym);
    if (lower != upper)
        for (int column = 0; column < per; ++column)
            syms[column] = column % 2 == 0 ? lower : upper;
    XChangeKeyboardMapping(dpy, keycode, per, syms.data(), 1);
}

bool X11KeyInjector::chooseKeycodes() {
    readCoreMap();
    auto symsOf = [&](int keycode) {
        return std::vector<unsigned long>(coreMap_.begin() + (keycode - minKeycode_) * perKeycode_,
                                          coreMap_.begin() +
                                              (keycode - minKeycode_ + 1) * perKeycode_);
    };
    // Keycodes a Tavelle that was killed left mapped: named in the root property it wrote.
    const std::vector<uint32_t> leftover = recordedKeycodes();
    auto isMine = [&](int keycode, const std::vector<unsigned long>& syms) {
        if (std::find(leftover.begin(), leftover.end(), static_cast<uint32_t>(keycode)) ==
            leftover.end())
            return false;
        std::set<unsigned long> distinct;
        for (unsigned long sym : syms)
            if (sym != NoSymbol)
                distinct.insert(sym);
        if (distinct.empty() || distinct.size() > 2)
            return false;
        const unsigned long only = *distinct.begin();
        unsigned long lower = only, upper = only;
        XConvertCase(only, &lower, &upper);
        return distinct.size() == 1 || (distinct.count(lower) && distinct.count(upper));
    };
    std::vector<uint32_t> free;
    for (int keycode = maxKeycode_; keycode >= minKeycode_; --keycode) {
        const std::vector<unsigned long> syms = symsOf(keycode);
        const bool empty =
            std::all_of(syms.begin(), syms.end(), [](unsigned long s) { return s == NoSymbol; });
        if ((empty || isMine(keycode, syms)) && keycode <= 255)
            free.push_back(static_cast<uint32_t>(keycode));
    }
    if (free.size() < permanentKeysyms_.size() + 2)
        return false;
    for (auto& word : reserved_)
        word = 0;
    permanentKeycodes_.clear();
    for (size_t i = 0; i < permanentKeysyms_.size(); ++i) {
        permanentKeycodes_.push_back(free[i]);
        reserve(free[i]);
        mapKeycode(core_, free[i], permanentKeysyms_[i]);
    }
    scratch_.clear();
    nextScratch_ = 0;
    // The lowest empty keycode stays free: tools that map a key for one press take the first
    // empty one, and would type through a scratch keycode of Tavelle's.
    for (size_t i = permanentKeysyms_.size(); i + 1 < free.size() && scratch_.size() < scratchCount;
         ++i) {
        scratch_.push_back(Scratch{free[i], 0, {}});
        reserve(free[i]);
    }
    recordKeycodes();
    XSync(core_, False);
    readCoreMap();
    return true;
}

std::vector<uint32_t> X11KeyInjector::recordedKeycodes() {
    std::vector<uint32_t> keycodes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(core_, DefaultRootWindow(core_), keycodesAtom(), 0, 64, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            keycodes.push_back(static_cast<uint32_t>(reinterpret_cast<unsigned long*>(data)[i]));
    if (data)
        XFree(data);
    return keycodes;
}

void X11KeyInjector::recordKeycodes() {
    std::vector<unsigned long> keycodes(permanentKeycodes_.begin(), permanentKeycodes_.end());
    for (const Scratch& scratch : scratch_)
        keycodes.push_back(scratch.keycode);
    XChangeProperty(core_, DefaultRootWindow(core_), keycodesAtom(), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(keycodes.data()),
                    static_cast<int>(keycodes.size()));
}

Atom X11KeyInjector::keycodesAtom() {
    return XInternAtom(core_, "_TAVELLE_KEYCODES", False);
}

void X11KeyInjector::keymapChanged() {
    if (!own_)
        return;
    std::lock_guard lock(mutex_);
    readCoreMap();
    bool intact = !permanentKeycodes_.empty();
    for (size_t i = 0; i < permanentKeycodes_.size() && intact; ++i) {
        const int offset = (static_cast<int>(permanentKeycodes_[i]) - minKeycode_) * perKeycode_;
        intact = offset >= 0 && perKeycode_ > 0 && coreMap_[offset] == permanentKeysyms_[i];
    }
    if (!intact)
        chooseKeycodes();
}

bool X11KeyInjector::keyFor(uint32_t keysym, Key& key) {
    // Compared as characters: xkbcommon names “ by its legacy keysym, a keymap may use either.
    const uint32_t point = xkb_keysym_to_utf32(keysym);
    auto same = [&](unsigned long other) {
        return other == keysym || (point != 0 && xkb_keysym_to_utf32(other) == point);
    };
    unsigned long lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    const bool cased = lower != upper;
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < permanentKeysyms_.size(); ++i)
        if (same(permanentKeysyms_[i]) && i < permanentKeycodes_.size()) {
            key = Key{{permanentKeycodes_[i], false, false}, 0};
            return true;
        }
    // The first group's first two levels; the group and the other modifiers are set around it.
    if (perKeycode_ >= 2)
        for (int keycode = minKeycode_; keycode <= maxKeycode_; ++keycode) {
            const size_t offset = static_cast<size_t>(keycode - minKeycode_) * perKeycode_;
            if (isReserved(keycode) || IsKeypadKey(coreMap_[offset]) ||
                modifiers_.modifierKeycodes.count(keycode))
                continue;
            if (same(coreMap_[offset])) {
                key = Key{{static_cast<uint32_t>(keycode), false, cased}, 0};
                return true;
            }
            if (same(coreMap_[offset + 1])) {
                key = Key{{static_cast<uint32_t>(keycode), true, cased}, 0};
                return true;
            }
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
    const auto found = std::find(permanentKeysyms_.begin(), permanentKeysyms_.end(), XK_BackSpace);
    const auto index = static_cast<size_t>(found - permanentKeysyms_.begin());
    return key.keysym == 0 && index < permanentKeycodes_.size() &&
           key.key.keycode == permanentKeycodes_[index];
}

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
        auto found = std::find_if(scratch_.begin(), scratch_.end(),
                                  [&](const Scratch& s) { return s.keysym == key.keysym; });
        // Another client may have mapped it since (a tool that takes an empty keycode for one
        // press, where the keymap leaves none but Tavelle's): then it is mapped again.
        const bool stale = found != scratch_.end() && !carries(dpy, found->keycode, key.keysym);
        if (found == scratch_.end()) {
            found = scratch_.begin() + static_cast<long>(nextScratch_);
            nextScratch_ = (nextScratch_ + 1) % scratch_.size();
        }
        if (found->keysym != key.keysym || stale) {
            // Applications read a keycode's mapping when its event arrives.
            XSync(dpy, False);
            std::this_thread::sleep_until(found->lastUse + x11timing::scratchReuse);
            mapKeycode(dpy, found->keycode, key.keysym);
            found->keysym = key.keysym;
            XSync(dpy, False);
        }
        found->lastUse = std::chrono::steady_clock::now();
        key.key.keycode = found->keycode;
        key.keysym = 0;
    }
}

bool X11KeyInjector::isOwnEvent(int sourceid, uint32_t keycode, bool press,
                                unsigned long* original) {
    if (sourceid != xtestKeyboard_.load())
        return false;
    std::lock_guard lock(expectedMutex_);
    const auto now = std::chrono::steady_clock::now();
    // An event the server dropped after all never comes back.
    while (!expected_.empty() && now - expected_.front().posted > x11timing::ownEventsReturn)
        expected_.pop_front();
    // The oldest posted event of this key: posts of two connections may come back interleaved.
    const auto found = std::find_if(expected_.begin(), expected_.end(), [&](const Expected& e) {
        return e.keycode == keycode && e.press == press;
    });
    if (found == expected_.end())
        return false;
    if (original)
        *original = found->original;
    expected_.erase(found);
    return true;
}

// A key whose keycode was emptied since its press would reach the application as nothing: it is
// tapped on a scratch keycode that types the same, with the modifiers posted again around it.
std::vector<X11KeyInjector::Replayed>
X11KeyInjector::keptMappings(Display* dpy, const std::vector<Replayed>& given) {
    std::vector<Replayed> replay;
    for (const Replayed& r : given) {
        if (!r.press || r.keysym == 0 || scratch_.empty()) {
            replay.push_back(r);
            continue;
        }
        std::vector<Key> key{Key{{0, false, false}, r.keysym}};
        resolve(dpy, key);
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
        X11KeySequence::build(resolved, replayed, modifiers_, state, &replayFrom);

    {
        std::lock_guard lock(expectedMutex_);
        const auto now = std::chrono::steady_clock::now();
        for (const auto& event : events) {
            const unsigned long original =
                event.replayed >= 0 ? replay[static_cast<size_t>(event.replayed)].time : 0;
            expected_.push_back({event.keycode, event.press, original, now});
        }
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
        if (modifiers_.modifierKeycodes.count(event.keycode)) {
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
