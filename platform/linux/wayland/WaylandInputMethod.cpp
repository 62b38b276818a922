#include "platform/linux/wayland/WaylandInputMethod.h"

#include "core/Unicode.h"
#include "input-method-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

namespace {

// text-input-unstable-v1's content hints and purposes, which the context passes on.
constexpr uint32_t hiddenTextHint = 0x40, sensitiveDataHint = 0x80;
constexpr uint32_t namePurpose = 7, passwordPurpose = 8, terminalPurpose = 12;

WaylandInputMethod& self(void* data) {
    return *static_cast<WaylandInputMethod*>(data);
}

const zwp_input_method_context_v1_listener contextListener{
    .surrounding_text = [](void* data, zwp_input_method_context_v1*, const char* text,
                           uint32_t cursor, uint32_t anchor) {
        self(data).surroundingChanged(text, cursor, anchor);
    },
    .reset = [](void* data, zwp_input_method_context_v1*) { self(data).resetByClient(); },
    .content_type = [](void* data, zwp_input_method_context_v1*, uint32_t hint,
                       uint32_t purpose) { self(data).contentTypeChanged(hint, purpose); },
    .invoke_action = [](void*, zwp_input_method_context_v1*, uint32_t, uint32_t) {},
    .commit_state = [](void* data, zwp_input_method_context_v1*,
                       uint32_t serial) { self(data).stateCommitted(serial); },
    .preferred_language = [](void*, zwp_input_method_context_v1*, const char*) {},
};

const wl_keyboard_listener keyboardListener{
    .keymap = [](void* data, wl_keyboard*, uint32_t, int32_t fd,
                 uint32_t size) { self(data).keymapArrived(fd, size); },
    .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    .key = [](void* data, wl_keyboard*, uint32_t, uint32_t time, uint32_t key,
              uint32_t state) { self(data).keyArrived(time, key, state); },
    .modifiers = [](void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                    uint32_t locked,
                    uint32_t group) { self(data).modifiersArrived(depressed, latched, locked, group); },
    .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
};

const zwp_input_method_v1_listener methodListener{
    .activate = [](void* data, zwp_input_method_v1*,
                   zwp_input_method_context_v1* context) { self(data).activated(context); },
    .deactivate = [](void* data, zwp_input_method_v1*,
                     zwp_input_method_context_v1* context) { self(data).deactivated(context); },
};

const wl_registry_listener registryListener{
    .global = [](void* data, wl_registry* registry, uint32_t name, const char* interface,
                 uint32_t) { self(data).announced(registry, name, interface); },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

} // namespace

WaylandInputMethod::WaylandInputMethod(InputMethodFocus& focus, InputMethodKeySource& keys,
                                       LayoutNamed layoutNamed)
    : focus_(focus), keys_(keys), layoutNamed_(std::move(layoutNamed)),
      xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandInputMethod::~WaylandInputMethod() {
    dropContext();
    if (state_)
        xkb_state_unref(state_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    if (xkb_)
        xkb_context_unref(xkb_);
    if (method_)
        zwp_input_method_v1_destroy(method_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

bool WaylandInputMethod::connect(int socket) {
    if (display_ || socket < 0)
        return false;
    display_ = wl_display_connect_to_fd(socket);
    if (!display_)
        return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    if (wl_display_roundtrip(display_) < 0)
        return false;
    // The bind went out during that roundtrip's dispatch: it waits in the buffer until a flush.
    return method_ != nullptr && wl_display_flush(display_) >= 0;
}

int WaylandInputMethod::fd() const {
    return display_ ? wl_display_get_fd(display_) : -1;
}

bool WaylandInputMethod::dispatch() {
    if (!display_)
        return false;
    if (wl_display_dispatch(display_) < 0)
        return false;
    return wl_display_flush(display_) >= 0 || errno == EAGAIN;
}

void WaylandInputMethod::announced(wl_registry* registry, uint32_t name, const char* interface) {
    if (method_ || std::string_view(interface) != zwp_input_method_v1_interface.name)
        return;
    method_ = static_cast<zwp_input_method_v1*>(
        wl_registry_bind(registry, name, &zwp_input_method_v1_interface, 1));
    zwp_input_method_v1_add_listener(method_, &methodListener, this);
}

void WaylandInputMethod::activated(zwp_input_method_context_v1* context) {
    dropContext();
    context_ = context;
    serial_ = 0;
    zwp_input_method_context_v1_add_listener(context_, &contextListener, this);
    keyboard_ = zwp_input_method_context_v1_grab_keyboard(context_);
    wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    focus_.focusIn(*this);
    keys_.caretMoved();
    if (onFocusChanged)
        onFocusChanged(true);
}

void WaylandInputMethod::deactivated(zwp_input_method_context_v1* context) {
    if (context == context_)
        dropContext();
    else
        zwp_input_method_context_v1_destroy(context);
}

void WaylandInputMethod::dropContext() {
    if (!context_)
        return;
    focus_.focusOut(*this);
    // The grabbed keyboard is version 1: it has no release request, only the proxy goes.
    if (keyboard_)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboard_));
    keyboard_ = nullptr;
    zwp_input_method_context_v1_destroy(context_);
    context_ = nullptr;
    surrounding_.reset();
    pendingDeletion_.reset();
    purpose_ = InputPurpose::freeForm;
    taken_.clear();
    if (onFocusChanged)
        onFocusChanged(false);
}

void WaylandInputMethod::surroundingChanged(const char* text, uint32_t cursorBytes,
                                            uint32_t anchorBytes) {
    SurroundingText surrounding;
    surrounding.text = text ? text : "";
    const std::string_view all(surrounding.text);
    // The protocol counts bytes; the key tap counts code points.
    const auto points = [&](uint32_t bytes) {
        return uint32_t(unicode::codePointCount(all.substr(0, std::min<size_t>(bytes, all.size()))));
    };
    surrounding.cursor = points(cursorBytes);
    surrounding.anchor = points(anchorBytes);
    surrounding_ = std::move(surrounding);
}

void WaylandInputMethod::contentTypeChanged(uint32_t hint, uint32_t purpose) {
    if ((hint & (hiddenTextHint | sensitiveDataHint)) || purpose == passwordPurpose)
        purpose_ = InputPurpose::password;
    else if (purpose == terminalPurpose)
        purpose_ = InputPurpose::terminal;
    else if (purpose <= namePurpose)
        purpose_ = InputPurpose(purpose); // the same order up to here
    else
        purpose_ = InputPurpose::freeForm; // dates and times
}

void WaylandInputMethod::keymapArrived(int fd, uint32_t size) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(map),
                                                    strnlen(static_cast<const char*>(map), size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(map, size);
    if (!keymap)
        return;
    if (state_)
        xkb_state_unref(state_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = xkb_state_new(keymap_);
    followGroup(0);
}

void WaylandInputMethod::followGroup(uint32_t group) {
    // The keymap names its groups by their descriptions, not by the rules' names.
    const char* name = keymap_ ? xkb_keymap_layout_get_name(keymap_, group) : nullptr;
    const std::optional<LayoutName> layout =
        name && layoutNamed_ ? layoutNamed_(name) : std::nullopt;
    layout_ = layout.value_or(LayoutName{});
}

uint32_t WaylandInputMethod::keyState(xkb_state* state) {
    static constexpr std::pair<const char*, uint32_t> bits[] = {
        {XKB_MOD_NAME_SHIFT, KeyState::shift}, {XKB_MOD_NAME_CAPS, KeyState::lock},
        {XKB_MOD_NAME_CTRL, KeyState::control}, {XKB_MOD_NAME_ALT, KeyState::mod1},
        {XKB_MOD_NAME_NUM, KeyState::mod2},    {XKB_MOD_NAME_LOGO, KeyState::mod4},
        {"Mod5", KeyState::mod5},
    };
    uint32_t result = 0;
    for (const auto& [name, bit] : bits)
        if (xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0)
            result |= bit;
    return result;
}

void WaylandInputMethod::keyArrived(uint32_t time, uint32_t key, uint32_t pressed) {
    if (!context_ || !state_)
        return;
    time_ = time;
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state_, key + xkbKeycodeOffset);
    if (!pressed) {
        if (!taken_.erase(key))
            zwp_input_method_context_v1_key(context_, serial_, time, key, pressed);
        return;
    }
    const bool taken = keys_.processKey(keysym, key, keyState(state_));
    // An edit that only deleted still needs its commit.
    flushDeletion();
    if (taken)
        taken_.insert(key);
    else if (context_)
        zwp_input_method_context_v1_key(context_, serial_, time, key, pressed);
}

void WaylandInputMethod::modifiersArrived(uint32_t depressed, uint32_t latched, uint32_t locked,
                                          uint32_t group) {
    if (state_) {
        xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
        followGroup(group);
    }
    if (context_)
        zwp_input_method_context_v1_modifiers(context_, serial_, depressed, latched, locked, group);
}

void WaylandInputMethod::commitText(std::string_view text) {
    if (!context_)
        return;
    // One deletion and one commit: the text-input client applies the last of each.
    if (pendingDeletion_)
        zwp_input_method_context_v1_delete_surrounding_text(
            context_, -int32_t(*pendingDeletion_), *pendingDeletion_);
    pendingDeletion_.reset();
    zwp_input_method_context_v1_commit_string(context_, serial_, std::string(text).c_str());
}

void WaylandInputMethod::deleteBeforeCursor(uint32_t count) {
    if (count > 0)
        pendingDeletion_ = pendingDeletion_.value_or(0) + count;
}

void WaylandInputMethod::flushDeletion() {
    if (pendingDeletion_)
        commitText({});
}

void WaylandInputMethod::forwardKey(uint32_t, uint32_t keycode, uint32_t state) {
    // A character without a key of its own cannot go as a key.
    if (!context_ || keycode == 0)
        return;
    flushDeletion();
    zwp_input_method_context_v1_key(context_, serial_, time_, keycode,
                                    (state & KeyState::release) ? WL_KEYBOARD_KEY_STATE_RELEASED
                                                                : WL_KEYBOARD_KEY_STATE_PRESSED);
}

} // namespace tavelle
