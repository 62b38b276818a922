#pragma once

#include "core/WipingAllocator.h"
#include "typing/KeyboardLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavelle {

// The modifier bits of the input-method framework's key events (the X11 masks plus its own).
namespace KeyState {
inline constexpr uint32_t shift = 1u << 0;
inline constexpr uint32_t lock = 1u << 1;
inline constexpr uint32_t control = 1u << 2;
inline constexpr uint32_t mod1 = 1u << 3;       // Alt
inline constexpr uint32_t mod2 = 1u << 4;       // Num Lock
inline constexpr uint32_t mod4 = 1u << 6;       // Super
inline constexpr uint32_t mod5 = 1u << 7;       // ISO Level 3 (AltGr) on evdev keymaps
inline constexpr uint32_t forwarded = 1u << 25; // sent back by an engine: the client types it
inline constexpr uint32_t super = 1u << 26;
inline constexpr uint32_t meta = 1u << 28;
inline constexpr uint32_t release = 1u << 30;
} // namespace KeyState

// The hardware code the framework gives with a key: the evdev code, xkb's keycode minus 8.
inline constexpr uint32_t evdevBackspace = 14;
inline constexpr uint32_t xkbKeycodeOffset = 8;

// What a field says it is for; the values are the input-method framework's purposes.
enum class InputPurpose : uint32_t {
    freeForm,
    alpha,
    digits,
    number,
    phone,
    url,
    email,
    name,
    password,
    pin,
    terminal,
};

// The text around the caret as the client reports it. Positions count code points within
// `text`, which may be only a part of the field.
struct SurroundingText {
    WipedString text; // the field's text: wiped when it goes
    uint32_t cursor = 0;
    uint32_t anchor = 0; // the other end of the selection; equals cursor without one
    bool operator==(const SurroundingText&) const = default;
};

// The client that has the input method's focus: a text field of some application.
class InputContext {
public:
    virtual ~InputContext() = default;
    // Inserts text at the caret (replacing a selection) as if typed.
    virtual void commitText(std::string_view text) = 0;
    // Deletes `count` code points that end at the caret.
    virtual void deleteBeforeCursor(uint32_t count) = 0;
    // Sends a key on to the client as if the input method were not there. state carries the
    // release bit for a key-up.
    virtual void forwardKey(uint32_t keyval, uint32_t keycode, uint32_t state) = 0;
    // nullopt when the client offers no surrounding text.
    virtual std::optional<SurroundingText> surroundingText() = 0;
    virtual InputPurpose purpose() = 0;
    // The client's own name for itself, e.g. "gtk3-im:gedit"; empty when it gave none.
    virtual std::string clientName() = 0;
    // The keyboard layout of the engine the user chose for this field.
    virtual LayoutName layout() = 0;
};

} // namespace tavelle
