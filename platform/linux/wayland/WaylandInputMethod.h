#pragma once

#include "platform/linux/ibus/InputContext.h"
#include "platform/linux/ibus/InputMethodFocus.h"
#include "platform/linux/ibus/InputMethodKeySource.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct zwp_input_method_v1;
struct zwp_input_method_context_v1;

namespace tavelle {

// Tavelle as the compositor's own input method (input-method-unstable-v1, which KWin speaks to
// the program it starts for System Settings' Virtual Keyboard): the focused field's keys reach
// the key source first; what it does not take goes back to the field as a key. The field is
// the input context while the compositor has one active. Main thread only; the caller watches
// fd() and calls dispatch() when it is readable.
class WaylandInputMethod final : public InputContext {
public:
    // The client name of its context, by which the key source and injector know the path.
    static constexpr const char* clientName_ = "wayland-input-method";

    // The layout a keymap group's name stands for ("German" for de).
    using LayoutNamed = std::function<std::optional<LayoutName>(std::string_view name)>;

    WaylandInputMethod(InputMethodFocus& focus, InputMethodKeySource& keys, LayoutNamed layoutNamed);
    ~WaylandInputMethod() override;
    WaylandInputMethod(const WaylandInputMethod&) = delete;
    WaylandInputMethod& operator=(const WaylandInputMethod&) = delete;

    // Hears when a field gains (true) or loses the input method.
    std::function<void(bool)> onFocusChanged;

    // On the connection the compositor handed over (the fd of WAYLAND_SOCKET). False when it
    // does not offer the input-method interface to this client.
    bool connect(int socket);
    int fd() const;
    // Reads and handles what arrived; false once the connection is gone.
    bool dispatch();

    void commitText(std::string_view text) override;
    // `count` goes out as it is: the injector counts in the unit the application reads.
    void deleteBeforeCursor(uint32_t count) override;
    void forwardKey(uint32_t keyval, uint32_t keycode, uint32_t state) override;
    std::optional<SurroundingText> surroundingText() override { return surrounding_; }
    InputPurpose purpose() override { return purpose_; }
    std::string clientName() override { return clientName_; }
    LayoutName layout() override { return layout_; }

    // The key state bits of the key source for xkb's effective modifiers.
    static uint32_t keyState(xkb_state* state);

    // The protocol's callbacks.
    void activated(zwp_input_method_context_v1* context);
    void deactivated(zwp_input_method_context_v1* context);
    void surroundingChanged(const char* text, uint32_t cursorBytes, uint32_t anchorBytes);
    void contentTypeChanged(uint32_t hint, uint32_t purpose);
    void stateCommitted(uint32_t serial) { serial_ = serial; }
    void resetByClient() { keys_.clientReset(); }
    void keymapArrived(int fd, uint32_t size);
    void keyArrived(uint32_t time, uint32_t key, uint32_t pressed);
    void modifiersArrived(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void announced(wl_registry* registry, uint32_t name, const char* interface);

private:
    void flushDeletion();
    void followGroup(uint32_t group);
    void dropContext();

    InputMethodFocus& focus_;
    InputMethodKeySource& keys_;
    LayoutNamed layoutNamed_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwp_input_method_v1* method_ = nullptr;
    zwp_input_method_context_v1* context_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    uint32_t serial_ = 0;
    uint32_t time_ = 0;
    std::optional<uint32_t> pendingDeletion_;
    std::optional<SurroundingText> surrounding_;
    InputPurpose purpose_ = InputPurpose::freeForm;
    LayoutName layout_;
    std::set<uint32_t> taken_; // keys whose press the key source took: their release too
};

} // namespace tavelle
