/*
 * Turns keycodes into key events by asking xkbcommon states built on the server's keymap. open()
 * sets up the XKB extension and calls refresh(), which builds two states over one keymap: a
 * tracked state that press() and release() move along, and a scratch state that
 * pressWithCoreState() overwrites for each key. Both press calls read the event first and then
 * record the key as down, so that a later refresh() can press it again in the new state. Without a
 * keymap, an event carries only its keycode.
 */
#include "platform/linux/x11/X11KeyboardLayout.h"

#include "typing/Keysyms.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

// Empty parts are kept, since a part's position is the layout's index: ",nodeadkeys" gives an
// empty string and then "nodeadkeys". Empty text gives one empty part.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A key-down without a keymap: only its keycode is known.
KeyEvent bare(uint32_t keycode) {
    KeyEvent event;
    event.keycode = keycode;
    return event;
}

} // namespace

X11KeyboardLayout::X11KeyboardLayout() = default;

X11KeyboardLayout::~X11KeyboardLayout() {
    close();
}

// The display is stored before refresh(), which does nothing without one. As close() has dropped
// any earlier keymap, a keymap present at the end is one that this call read.
bool X11KeyboardLayout::open(Display* dpy) {
    close();
    xcb_connection_t* connection = XGetXCBConnection(dpy);
    if (!connection || !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                    XKB_X11_MIN_MINOR_XKB_VERSION,
                                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr,
                                                    nullptr, nullptr, nullptr))
        return false;
    device_ = xkb_x11_get_core_keyboard_device_id(connection);
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (device_ < 0 || !context_)
        return false;
    dpy_ = dpy;
    refresh();
    return keymap_ != nullptr;
}

// Each pointer is cleared once its reference is given up, so a second call, as from open() or the
// destructor, releases nothing twice.
void X11KeyboardLayout::close() {
    if (state_)
        xkb_state_unref(state_);
    if (scratch_)
        xkb_state_unref(scratch_);
    state_ = scratch_ = nullptr;
    keymap_.reset();
    if (context_)
        xkb_context_unref(context_);
    context_ = nullptr;
    dpy_ = nullptr;
}

void X11KeyboardLayout::refresh(std::shared_ptr<xkb_keymap> given) {
    if (!dpy_)
        return;
    xcb_connection_t* connection = XGetXCBConnection(dpy_);
    // Either way one reference is owned here: a given keymap gets an extra one, a keymap read from
    // the device comes with its own. The failure path below gives it back, otherwise the shared
    // pointer takes it over.
    xkb_keymap* keymap = given ? xkb_keymap_ref(given.get())
                               : xkb_x11_keymap_new_from_device(context_, connection, device_,
                                                                XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return;
    xkb_state* server = xkb_x11_state_new_from_device(keymap, connection, device_);
    xkb_state* state = server ? xkb_state_new(keymap) : nullptr;
    // Leaving here keeps the previous keymap and states in use together, since no member has been
    // touched yet.
    if (!state) {
        if (server)
            xkb_state_unref(server);
        xkb_keymap_unref(keymap);
        return;
    }
    // The server's state is that of now, ahead of the keys still to be read here: only its
    // locks and layout are taken; the keys held in the events read so far press the rest.
    xkb_state_update_mask(state, 0, 0, xkb_state_serialize_mods(server, XKB_STATE_MODS_LOCKED), 0,
                          0, xkb_state_serialize_layout(server, XKB_STATE_LAYOUT_LOCKED));
    xkb_state_unref(server);
    // The new state knows of no held key. Pressing those in down_ brings back, for example, a
    // Shift that is still held, so the next letter is read as a capital.
    for (uint32_t keycode = 0; keycode < down_.size(); ++keycode)
        if (down_.test(keycode))
            xkb_state_update_key(state, keycode, XKB_KEY_DOWN);
    if (state_)
        xkb_state_unref(state_);
    if (scratch_)
        xkb_state_unref(scratch_);
    state_ = state;
    scratch_ = xkb_state_new(keymap);
    std::shared_ptr<xkb_keymap> previous = std::exchange(keymap_, {});
    keymap_ = std::shared_ptr<xkb_keymap>(keymap, xkb_keymap_unref);
    // X keycodes fit in one byte, while an xkbcommon keymap may go higher, so the scan ends at
    // 255.
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= last; ++keycode) {
        // A key the new keymap maps needs no fallback. One that has just become empty keeps the
        // previous keymap alive for press() to read it with; if it was empty there too, an older
        // entry stays.
        if (xkb_keymap_num_layouts_for_key(keymap, keycode) > 0)
            lastMapped_.erase(keycode);
        else if (previous && xkb_keymap_num_layouts_for_key(previous.get(), keycode) > 0)
            lastMapped_[keycode] = previous;
    }
}

std::optional<LayoutName> X11KeyboardLayout::activeLayout() {
    if (!dpy_ || !state_)
        return std::nullopt;
    // True asks for an atom that already exists, so a server on which nobody has set the property
    // is left without a new atom.
    const Atom names = XInternAtom(dpy_, "_XKB_RULES_NAMES", True);
    if (names == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), names, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
        return std::nullopt;
    // rules, model, layouts, variants, options: NUL-separated.
    std::array<std::string, 5> fields;
    size_t field = 0;
    // Each NUL moves on to the next field, and the loop ends after the fifth even if more bytes
    // follow.
    for (unsigned long i = 0; i < count && field < fields.size(); ++i) {
        if (data[i] == 0)
            ++field;
        else
            fields[field] += static_cast<char>(data[i]);
    }
    XFree(data);
    const xkb_layout_index_t group = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
    const std::vector<std::string> layouts = splitCommas(fields[2]);
    const std::vector<std::string> variants = splitCommas(fields[3]);
    // The group picks the same position in both lists: with layouts "us,de", variants
    // ",nodeadkeys" and group 1, the result is "de" with "nodeadkeys". A shorter variant list
    // means no variant, but a missing layout name means no answer.
    if (group >= layouts.size() || layouts[group].empty())
        return std::nullopt;
    return LayoutName{layouts[group], group < variants.size() ? variants[group] : std::string()};
}

KeyEvent X11KeyboardLayout::eventFrom(xkb_state* state, uint32_t keycode) const {
    KeyEvent event;
    event.keycode = keycode;
    event.keysym = xkb_state_key_get_one_sym(state, keycode);
    char text[64] = {};
    const int size = xkb_state_key_get_utf8(state, keycode, text, sizeof text);
    // xkbcommon returns the length the text needs, even when the buffer was too small. Text of 64
    // bytes or more is therefore left out whole instead of being cut in the middle of a character.
    if (size > 0 && static_cast<size_t>(size) < sizeof text)
        event.text.assign(text, static_cast<size_t>(size));
    event.layout = xkb_state_key_get_layout(state, keycode);
    if (event.layout == XKB_LAYOUT_INVALID)
        event.layout = 0;
    // The query returns -1 for a modifier name the keymap doesn't have, so only a result above
    // zero counts as active.
    for (const Modifier::XkbName& name : Modifier::xkbNames)
        if (xkb_state_mod_name_is_active(state, name.name, XKB_STATE_MODS_EFFECTIVE) > 0)
            event.modifiers |= name.bit;
    return event;
}

KeyEvent X11KeyboardLayout::press(uint32_t keycode) {
    if (!state_)
        return bare(keycode);
    // Read before pressed() applies the key, so a modifier key's own event doesn't yet show that
    // modifier.
    KeyEvent event = eventFrom(state_, keycode);
    // An empty key types nothing, so a client pressing one had just mapped it (an autotype
    // tool's spare key) and has taken the mapping back before we read the keymap: the key is
    // read with the last keymap that mapped it, under the same modifiers.
    const auto mapped = lastMapped_.find(keycode);
    if (event.keysym == XKB_KEY_NoSymbol && mapped != lastMapped_.end()) {
        if (xkb_state* then = xkb_state_new(mapped->second.get())) {
            // The effective layout is handed over as the locked one with the other layout parts
            // zero, which makes the temporary state read the key in the same layout.
            xkb_state_update_mask(then, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                  xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                  xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED), 0, 0,
                                  xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
            event = eventFrom(then, keycode);
            xkb_state_unref(then);
        }
    }
    pressed(keycode);
    return event;
}

KeyEvent X11KeyboardLayout::pressWithCoreState(uint32_t keycode, uint32_t coreState) {
    if (!state_ || !scratch_)
        return bare(keycode);
    // Core state: modifier bits 0-7 are the real modifiers, bits 13-14 the group. Locked
    // modifiers are taken from the tracked state so that Caps Lock stays a lock.
    const xkb_mod_mask_t locked = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED);
    const xkb_mod_mask_t mods = coreState & 0xff;
    // With Caps Lock locked (0x2), a core state of 0x2003 splits into Shift (0x1) as held, 0x2 as
    // locked, and group 1 from bit 13.
    xkb_state_update_mask(scratch_, mods & ~locked, 0, mods & locked, 0, 0, (coreState >> 13) & 3);
    KeyEvent event = eventFrom(scratch_, keycode);
    pressed(keycode);
    return event;
}

// Needs a tracked state, which both callers check for. The key goes into the state and into down_,
// and the two must agree for refresh() to rebuild the state correctly.
void X11KeyboardLayout::pressed(uint32_t keycode) {
    xkb_state_update_key(state_, keycode, XKB_KEY_DOWN);
    if (keycode < down_.size())
        down_.set(keycode);
}

// down_ is cleared even without a state, so a key let go meanwhile isn't pressed again by a later
// refresh().
void X11KeyboardLayout::release(uint32_t keycode) {
    if (keycode < down_.size())
        down_.reset(keycode);
    if (state_)
        xkb_state_update_key(state_, keycode, XKB_KEY_UP);
}

bool X11KeyboardLayout::isModifierKey(uint32_t keycode) const {
    if (!keymap_)
        return false;
    const xkb_keysym_t* syms = nullptr;
    // Layout 0 and level 0 are asked for whatever is held or locked, so a key's answer changes
    // only with the keymap.
    const int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), keycode, 0, 0, &syms);
    return count > 0 && keysyms::isModifier(syms[0]);
}

} // namespace tavelle
