/*
 * Takes empty keycodes of the X keymap, maps some to fixed keysyms and sets others aside for
 * scratch use. choose() picks them, marks them in reserved_ and writes their numbers to a root
 * window property, which a later choose() reads to recognise leftovers. giveBack() empties those
 * that still carry the expected keysyms, removes the property and forgets the rest. permanent_
 * runs parallel to permanentKeysyms_, and reserved_ is atomic so that isReserved() needs no lock.
 */
#include "platform/linux/x11/X11SpareKeycodes.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <set>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

// An upper limit: choose() settles for fewer, down to one, when the keymap has few empty keycodes.
constexpr size_t scratchCount = 8;

} // namespace

X11SpareKeycodes::X11SpareKeycodes(std::vector<uint32_t> permanentKeysyms)
    : permanentKeysyms_(std::move(permanentKeysyms)) {}

bool X11SpareKeycodes::isReserved(uint32_t keycode) const {
    if (keycode >= 256)
        return false;
    // One bit per keycode in four words: keycode 200 is bit 8 of word 3.
    return (reserved_[keycode / 64].load() >> (keycode % 64)) & 1u;
}

void X11SpareKeycodes::reserve(uint32_t keycode) {
    if (keycode < 256)
        reserved_[keycode / 64] |= uint64_t(1) << (keycode % 64);
}

void X11SpareKeycodes::map(Display* dpy, uint32_t keycode, uint32_t keysym) {
    unsigned long lower = keysym, upper = keysym;
    XConvertCase(keysym, &lower, &upper);
    int per = 0;
    // Asked for the column count alone; the keysyms themselves are freed unread.
    XFree(XGetKeyboardMapping(dpy, static_cast<KeyCode>(keycode), 1, &per));
    // Two columns at least, so that a letter has room for both cases.
    per = std::max(per, 2);
    std::vector<KeySym> syms(per, keysym);
    // With four columns the letter a becomes a A a A; a keysym without case keeps the uniform
    // fill.
    if (lower != upper)
        for (int column = 0; column < per; ++column)
            syms[column] = column % 2 == 0 ? lower : upper;
    XChangeKeyboardMapping(dpy, static_cast<int>(keycode), per, syms.data(), 1);
}

bool X11SpareKeycodes::choose(Display* core, X11KeyLookup& lookup) {
    lookup.read(core);
    // Keycodes a Tavelle that was killed left mapped: named in the root property it wrote.
    const std::vector<uint32_t> leftover = recorded(core);
    auto isMine = [&](int keycode, const std::vector<unsigned long>& syms) {
        // Being named in the property is not enough: the keycode must also hold a single keysym or
        // the two cases of one letter. Otherwise something else was mapped there since, and it
        // stays.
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
    // Goes from the top down, so free is in descending order and the permanent keysyms get the
    // highest keycodes.
    for (int keycode = lookup.maxKeycode(); keycode >= lookup.minKeycode(); --keycode) {
        const std::vector<unsigned long> syms = lookup.symsOf(keycode);
        const bool empty =
            std::all_of(syms.begin(), syms.end(), [](unsigned long s) { return s == NoSymbol; });
        if ((empty || isMine(keycode, syms)) && keycode <= 255)
            free.push_back(static_cast<uint32_t>(keycode));
    }
    // Room for the permanent keysyms, one scratch keycode and one left empty. Failing here, before
    // anything is cleared, keeps the previous choice as it was.
    if (free.size() < permanentKeysyms_.size() + 2)
        return false;
    for (auto& word : reserved_)
        word = 0;
    permanent_.clear();
    for (size_t i = 0; i < permanentKeysyms_.size(); ++i) {
        permanent_.push_back(free[i]);
        reserve(free[i]);
        map(core, free[i], permanentKeysyms_[i]);
    }
    // With 3 permanent keysyms and 6 free keycodes, free[3] and free[4] become scratch and free[5]
    // is left alone.
    scratch_.clear();
    // The lowest empty keycode stays free: tools that map a key for one press take the first
    // empty one, and would type through a scratch keycode of Tavelle's.
    for (size_t i = permanentKeysyms_.size(); i + 1 < free.size() && scratch_.size() < scratchCount;
         ++i) {
        scratch_.push_back(free[i]);
        reserve(free[i]);
    }
    // Overwrites the old list, so the leftovers must have been read from it before.
    record(core);
    XSync(core, False);
    // Read again after the sync, so that the lookup shows the keycodes just mapped.
    lookup.read(core);
    return true;
}

bool X11SpareKeycodes::intact(const X11KeyLookup& lookup) const {
    // Nothing permanent, as before choose() succeeds or after clear(), counts as not intact.
    bool intact = !permanent_.empty();
    for (size_t i = 0; i < permanent_.size() && intact; ++i) {
        const std::vector<unsigned long> syms = lookup.symsOf(static_cast<int>(permanent_[i]));
        intact = !syms.empty() && syms[0] == permanentKeysyms_[i];
    }
    return intact;
}

void X11SpareKeycodes::giveBack(Display* core, X11KeyLookup& lookup,
                                const std::vector<std::pair<uint32_t, uint32_t>>& scratchInUse) {
    lookup.read(core);
    std::vector<std::pair<uint32_t, uint32_t>> mine = scratchInUse; // keysym 0: any of ours
    for (size_t i = 0; i < permanent_.size(); ++i)
        mine.emplace_back(permanent_[i], permanentKeysyms_[i]);
    for (auto [keycode, keysym] : mine) {
        const std::vector<unsigned long> syms = lookup.symsOf(static_cast<int>(keycode));
        if (syms.empty())
            continue;
        // A keymap loaded since may have given the keycode a real key: that one stays.
        unsigned long lower = keysym, upper = keysym;
        if (keysym)
            XConvertCase(keysym, &lower, &upper);
        bool ours = false, other = false;
        for (const unsigned long sym : syms) {
            if (sym == NoSymbol)
                continue;
            const bool match = keysym ? sym == lower || sym == upper : sym >= 0x1000000;
            ours = ours || match;
            other = other || !match;
        }
        // Emptied when at least one column matches and none holds anything else: for the letter a,
        // a A a A is cleared, while a A b keeps its mapping. A keycode that is already empty has
        // no match and is passed over.
        if (!ours || other)
            continue;
        std::vector<KeySym> none(syms.size(), NoSymbol);
        XChangeKeyboardMapping(core, static_cast<int>(keycode), static_cast<int>(syms.size()),
                               none.data(), 1);
    }
    XDeleteProperty(core, DefaultRootWindow(core), atom(core));
    XSync(core, False);
    clear();
}

void X11SpareKeycodes::clear() {
    permanent_.clear();
    scratch_.clear();
    for (auto& word : reserved_)
        word = 0;
}

std::optional<uint32_t> X11SpareKeycodes::permanentFor(uint32_t keysym) const {
    // Two keysyms can stand for one character: EuroSign (0x20ac) and 0x10020ac both give U+20AC. A
    // keysym without a character gives 0 and then matches by its own value alone.
    const uint32_t point = xkb_keysym_to_utf32(keysym);
    for (size_t i = 0; i < permanentKeysyms_.size() && i < permanent_.size(); ++i)
        if (permanentKeysyms_[i] == keysym ||
            (point != 0 && xkb_keysym_to_utf32(permanentKeysyms_[i]) == point))
            return permanent_[i];
    return std::nullopt;
}

uint32_t X11SpareKeycodes::keycodeOf(uint32_t keysym) const {
    const auto found = std::find(permanentKeysyms_.begin(), permanentKeysyms_.end(), keysym);
    // A keysym that is not found gives the size of the list as index, which the bounds check turns
    // into 0; so does an empty permanent_.
    const auto index = static_cast<size_t>(found - permanentKeysyms_.begin());
    return index < permanent_.size() ? permanent_[index] : 0;
}

std::vector<uint32_t> X11SpareKeycodes::recorded(Display* core) {
    std::vector<uint32_t> keycodes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads 64 entries at most. A missing property leaves format at 0, and the result is empty.
    if (XGetWindowProperty(core, DefaultRootWindow(core), atom(core), 0, 64, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            keycodes.push_back(static_cast<uint32_t>(reinterpret_cast<unsigned long*>(data)[i]));
    if (data)
        XFree(data);
    return keycodes;
}

void X11SpareKeycodes::record(Display* core) {
    // Xlib wants format 32 data as longs, hence the copy out of the uint32_t vectors.
    std::vector<unsigned long> keycodes(permanent_.begin(), permanent_.end());
    keycodes.insert(keycodes.end(), scratch_.begin(), scratch_.end());
    XChangeProperty(core, DefaultRootWindow(core), atom(core), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(keycodes.data()),
                    static_cast<int>(keycodes.size()));
}

Atom X11SpareKeycodes::atom(Display* core) {
    // False has the server create the atom when the name is not known yet.
    return XInternAtom(core, "_TAVELLE_KEYCODES", False);
}

} // namespace tavelle
