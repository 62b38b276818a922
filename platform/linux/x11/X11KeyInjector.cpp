#include "platform/linux/x11/X11KeyInjector.h"

#include "platform/linux/x11/X11ErrorTrap.h"
#include "platform/linux/x11/X11Timing.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <thread>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

constexpr const char* masterName = "Tavelle typing";
constexpr size_t scratchCount = 4;

uint32_t keysymFor(char32_t codePoint) {
    return xkb_utf32_to_keysym(codePoint);
}

// Decodes one UTF-8 sequence; invalid bytes give U+FFFD.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80         ? 1
                     : (lead >> 5) == 6  ? 2
                     : (lead >> 4) == 14 ? 3
                     : (lead >> 3) == 30 ? 4
                                         : 0;
        if (length == 0 || i + length > text.size()) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next >> 6) == 2;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(valid ? point : 0xFFFD);
        i += valid ? length : 1;
    }
    return points;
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
    // The program's connection speaks for the user's master devices for good: once Tavelle's
    // master exists, the server could pick that one for a connection that has none yet.
    userPointer_ = -1;
    XIGetClientPointer(core, None, &userPointer_);
    if (userPointer_ >= 0)
        XISetClientPointer(core, None, userPointer_);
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
    const std::string name = masterName;
    // A master left behind by a Tavelle that was killed goes first.
    for (int stale; (stale = findDevice(own_, name + " pointer")) >= 0;)
        removeMaster(own_, stale);

    XIAddMasterInfo add{};
    add.type = XIAddMaster;
    add.name = const_cast<char*>(masterName);
    add.send_core = True;
    add.enable = True;
    {
        // Refused (the server's device limit): the devices below are not found and open fails.
        X11ErrorTrap trap(own_);
        XIChangeHierarchy(own_, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
        trap.check();
    }
    coreKeyboard_ = pairedKeyboard(own_, userPointer_);
    masterPointer_ = findDevice(own_, name + " pointer");
    masterKeyboard_ = findDevice(own_, name + " keyboard");
    ownSlave_ = findDevice(own_, name + " XTEST keyboard");
    if (masterPointer_ < 0 || masterKeyboard_ < 0 || ownSlave_ < 0) {
        close();
        return false;
    }
    // XTest on this connection now drives Tavelle's master.
    XISetClientPointer(own_, None, masterPointer_);

    // The master's pointer stays out of sight: a blank cursor in the bottom-right corner.
    const Window root = DefaultRootWindow(own_);
    static char blank[1] = {0};
    const Pixmap pixmap = XCreateBitmapFromData(own_, root, blank, 1, 1);
    XColor black{};
    const Cursor cursor = XCreatePixmapCursor(own_, pixmap, pixmap, &black, &black, 0, 0);
    XIDefineCursor(own_, masterPointer_, root, cursor);
    XFreePixmap(own_, pixmap);
    const Screen* screen = DefaultScreenOfDisplay(own_);
    XIWarpPointer(own_, masterPointer_, None, root, 0, 0, 0, 0, screen->width - 1,
                  screen->height - 1);

    const KeyCode shift = XKeysymToKeycode(own_, XK_Shift_L);
    if (shift)
        shiftKeycode_ = shift;
    XDisplayKeycodes(core_, &minKeycode_, &maxKeycode_);
    if (!chooseKeycodes()) {
        close();
        return false;
    }
    XSync(core_, False);
    XSync(own_, False);
    return true;
}

void X11KeyInjector::close() {
    queue_.clear();
    if (lost_) {
        // The display is gone and took the master device and the mappings with it.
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
            mine.emplace_back(s.keycode, 0);
        for (auto [keycode, keysym] : mine) {
            if (keycode < static_cast<uint32_t>(minKeycode_) ||
                keycode > static_cast<uint32_t>(maxKeycode_) || perKeycode_ == 0)
                continue;
            // A keymap loaded since may have given the keycode a real key: that one stays.
            const size_t offset = static_cast<size_t>(keycode - minKeycode_) * perKeycode_;
            bool ours = false, other = false;
            for (int column = 0; column < perKeycode_; ++column) {
                const unsigned long sym = coreMap_[offset + column];
                if (sym == NoSymbol)
                    continue;
                const bool match = keysym ? sym == keysym : sym >= 0x1000000;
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
    if (own_) {
        if (masterPointer_ >= 0)
            removeMaster(own_, masterPointer_);
        XCloseDisplay(own_);
    }
    own_ = nullptr;
    core_ = nullptr;
    masterPointer_ = masterKeyboard_ = -1;
    ownSlave_ = -1;
    permanentKeycodes_.clear();
    scratch_.clear();
    for (auto& word : reserved_)
        word = 0;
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
}

void X11KeyInjector::mapKeycode(uint32_t keycode, uint32_t keysym) {
    // The same keysym in every column: Shift, Caps Lock and the group change nothing.
    for (Display* dpy : {core_, own_}) {
        int per = 0;
        XFree(XGetKeyboardMapping(dpy, keycode, 1, &per));
        per = std::max(per, 1);
        std::vector<KeySym> syms(per, keysym);
        XChangeKeyboardMapping(dpy, keycode, per, syms.data(), 1);
    }
}

bool X11KeyInjector::chooseKeycodes() {
    readCoreMap();
    auto symsOf = [&](int keycode) {
        return std::vector<unsigned long>(coreMap_.begin() + (keycode - minKeycode_) * perKeycode_,
                                          coreMap_.begin() +
                                              (keycode - minKeycode_ + 1) * perKeycode_);
    };
    // Keycodes a Tavelle that was killed left mapped: named in the root property it wrote,
    // and still holding one keysym of its own.
    const std::vector<uint32_t> leftover = recordedKeycodes();
    auto isMine = [&](int keycode, const std::vector<unsigned long>& syms) {
        if (std::find(leftover.begin(), leftover.end(), static_cast<uint32_t>(keycode)) ==
            leftover.end())
            return false;
        unsigned long only = NoSymbol;
        for (unsigned long sym : syms) {
            if (sym == NoSymbol)
                continue;
            if (only != NoSymbol && sym != only)
                return false;
            only = sym;
        }
        return only != NoSymbol &&
               (only >= 0x1000000 || std::find(permanentKeysyms_.begin(), permanentKeysyms_.end(),
                                               only) != permanentKeysyms_.end());
    };
    std::vector<uint32_t> free;
    for (int keycode = maxKeycode_; keycode >= minKeycode_; --keycode) {
        const std::vector<unsigned long> syms = symsOf(keycode);
        const bool empty =
            std::all_of(syms.begin(), syms.end(), [](unsigned long s) { return s == NoSymbol; });
        if ((empty || isMine(keycode, syms)) && keycode <= 255)
            free.push_back(static_cast<uint32_t>(keycode));
    }
    if (free.size() < permanentKeysyms_.size() + scratchCount)
        return false;
    for (auto& word : reserved_)
        word = 0;
    permanentKeycodes_.clear();
    for (size_t i = 0; i < permanentKeysyms_.size(); ++i) {
        permanentKeycodes_.push_back(free[i]);
        reserve(free[i]);
        mapKeycode(free[i], permanentKeysyms_[i]);
    }
    scratch_.clear();
    for (size_t i = 0; i < scratchCount; ++i) {
        scratch_.push_back(Scratch{free[permanentKeysyms_.size() + i], {}});
        reserve(scratch_.back().keycode);
    }
    recordKeycodes();
    XSync(core_, False);
    XSync(own_, False);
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
    for (size_t i = 0; i < permanentKeysyms_.size(); ++i)
        if (same(permanentKeysyms_[i]) && i < permanentKeycodes_.size()) {
            key = Key{permanentKeycodes_[i], false, 0};
            return true;
        }
    // The first group's first two levels: Tavelle's own master has no group, lock or AltGr.
    if (perKeycode_ >= 2)
        for (int keycode = minKeycode_; keycode <= maxKeycode_; ++keycode) {
            const size_t offset = static_cast<size_t>(keycode - minKeycode_) * perKeycode_;
            if (isReserved(keycode) || IsKeypadKey(coreMap_[offset]))
                continue;
            if (same(coreMap_[offset])) {
                key = Key{static_cast<uint32_t>(keycode), false, 0};
                return true;
            }
            if (same(coreMap_[offset + 1])) {
                key = Key{static_cast<uint32_t>(keycode), true, 0};
                return true;
            }
        }
    if (scratch_.empty())
        return false;
    key = Key{0, false, keysym};
    return true;
}

bool X11KeyInjector::pressBackspace() {
    return pressKeysym(XK_BackSpace);
}

bool X11KeyInjector::pressKeysym(uint32_t keysym) {
    if (!own_)
        return false;
    Key key;
    if (!keyFor(keysym, key))
        return false;
    queue_.push_back(key);
    return true;
}

bool X11KeyInjector::typeCharacter(std::string_view character) {
    if (!own_)
        return false;
    bool all = true;
    for (char32_t point : codePoints(character)) {
        Key key;
        const uint32_t keysym = keysymFor(point);
        if (keysym == 0 || !keyFor(keysym, key)) {
            all = false;
            continue;
        }
        queue_.push_back(key);
    }
    return all;
}

void X11KeyInjector::post(uint32_t keycode, bool press) {
    XTestFakeKeyEvent(own_, keycode, press ? True : False, CurrentTime);
    if (x11timing::betweenInjectedEvents.count() > 0)
        std::this_thread::sleep_for(x11timing::betweenInjectedEvents);
}

bool X11KeyInjector::flush() {
    if (!own_ || lost_) {
        queue_.clear();
        return false;
    }
    if (queue_.empty())
        return true;
    // The user's focus right now; the window the key source saw may be a stale one.
    Window focus = None;
    if (XIGetFocus(own_, coreKeyboard_, &focus) == Success && focus != None && focus != PointerRoot)
        target_ = focus;
    // Asked, not remembered: a window id comes back for a new window once the old one is gone,
    // and the master's focus went with the old one.
    Window ownFocus = None;
    if (XIGetFocus(own_, masterKeyboard_, &ownFocus) != Success)
        ownFocus = None;
    if (target_ != None && target_ != ownFocus) {
        // A window that went away meanwhile keeps the master's focus where it was.
        X11ErrorTrap trap(own_);
        XISetFocus(own_, masterKeyboard_, target_, CurrentTime);
    }
    bool remapped = false;
    for (Key key : queue_) {
        if (key.keysym != 0) {
            Scratch& scratch = scratch_[nextScratch_];
            nextScratch_ = (nextScratch_ + 1) % scratch_.size();
            const auto ready = scratch.lastUse + x11timing::scratchReuse;
            if (auto now = std::chrono::steady_clock::now(); now < ready) {
                XSync(own_, False);
                std::this_thread::sleep_until(ready);
            }
            mapKeycode(scratch.keycode, key.keysym);
            XSync(core_, False);
            XSync(own_, False);
            remapped = true;
            key.keycode = scratch.keycode;
            post(key.keycode, true);
            post(key.keycode, false);
            XSync(own_, False);
            scratch.lastUse = std::chrono::steady_clock::now();
            continue;
        }
        if (key.shift)
            post(shiftKeycode_, true);
        post(key.keycode, true);
        post(key.keycode, false);
        if (key.shift)
            post(shiftKeycode_, false);
    }
    queue_.clear();
    XSync(own_, False);
    if (remapped)
        readCoreMap();
    return true;
}

} // namespace tavelle
