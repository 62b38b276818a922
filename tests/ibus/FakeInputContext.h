#pragma once

#include "platform/fake/FakeTextField.h"
#include "platform/linux/ibus/InputContext.h"
#include "platform/linux/ibus/InputMethodKeySource.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <xkbcommon/xkbcommon.h>

namespace tavelle::testing {

// A client of the input method over a simulated field: it applies what the engine sends, and
// what an IBus client does with a key the engine let pass (types the key's own text).
struct FakeInputContext final : InputContext {
    struct Forwarded {
        uint32_t keyval;
        uint32_t state;
        bool operator==(const Forwarded&) const = default;
    };

    FakeTextField field;
    bool offersSurroundingText = true;
    InputPurpose fieldPurpose = InputPurpose::freeForm;
    std::string client = "gtk4-im:gedit";
    LayoutName engineLayout{"de", ""};
    std::vector<std::string> commits;
    std::vector<uint32_t> deletions;
    std::vector<Forwarded> forwarded;
    // Like Qt's module: a key nobody consumed reaches the field after the next key's edits.
    bool typesPassedKeysLate = false;
    std::vector<uint32_t> latePassed;
    // Like GTK 4's module: a forwarded key types what its keycode types, nothing without one.
    bool typesForwardedByKeycode = false;
    // Like GNOME Shell passing edits on over Wayland's text-input: of the deletions and
    // commits before done(), only the last of each reaches the field.
    bool appliesLastOfEach = false;
    std::optional<uint32_t> pendingDeletion;
    std::optional<std::string> pendingCommit;
    // Like GTK 3 there: the deletion's count is read as bytes before the caret.
    bool readsDeletionsAsBytes = false;

    void commitText(std::string_view text) override {
        commits.emplace_back(text);
        if (appliesLastOfEach)
            pendingCommit = std::string(text);
        else
            field.insert(text);
    }
    void deleteBeforeCursor(uint32_t count) override {
        deletions.push_back(count);
        if (appliesLastOfEach)
            pendingDeletion = count;
        else
            deleteBefore(count);
    }
    void forwardKey(uint32_t keyval, uint32_t keycode, uint32_t state) override {
        forwarded.push_back({keyval, state});
        if (!(state & KeyState::release) && (keycode != 0 || !typesForwardedByKeycode))
            typeAsClient(keyval);
    }
    // The engine has answered the key.
    void done() {
        if (pendingDeletion && readsDeletionsAsBytes)
            deleteBefore(charactersInLastBytes(*std::exchange(pendingDeletion, std::nullopt)));
        else if (pendingDeletion)
            deleteBefore(*std::exchange(pendingDeletion, std::nullopt));
        if (pendingCommit)
            field.insert(*std::exchange(pendingCommit, std::nullopt));
    }
    // GTK 3's reading of a byte count: the code points from that many bytes before the caret,
    // a stray continuation byte counting as one.
    uint32_t charactersInLastBytes(uint32_t bytes) {
        const std::string text = field.text();
        const size_t caret = codePointOffset(text, field.caret());
        size_t at = caret - std::min<size_t>(bytes, caret);
        uint32_t count = 0;
        for (; at < caret; ++count) {
            const unsigned char lead = static_cast<unsigned char>(text[at]);
            at += lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        }
        return count;
    }
    void deleteBefore(uint32_t count) {
        const int64_t caret = field.caret();
        field.select({std::max<int64_t>(0, caret - count), std::min<int64_t>(caret, count)});
        field.insert("");
    }
    std::optional<SurroundingText> surroundingText() override {
        if (!offersSurroundingText)
            return std::nullopt;
        const TextRange selection = field.selection();
        return SurroundingText{field.text(), uint32_t(selection.location + selection.length),
                               uint32_t(selection.location)};
    }
    InputPurpose purpose() override { return fieldPurpose; }
    std::string clientName() override { return client; }
    LayoutName layout() override { return engineLayout; }

    // What the client does with a key nobody consumed.
    void typeAsClient(uint32_t keyval) {
        if (keyval == XKB_KEY_BackSpace)
            field.backspace();
        else if (std::string text = InputMethodKeySource::keyText(keyval);
                 !text.empty() && static_cast<unsigned char>(text[0]) >= 0x20)
            field.insert(text);
    }
};

// The evdev code and Shift state that type keysym on the first layout of keymap; (0, 0) when
// no key of its first two levels does.
inline std::pair<uint32_t, uint32_t> keyOn(xkb_keymap* keymap, uint32_t keysym) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code)
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms) == 1 &&
                syms[0] == keysym)
                return {code - xkbKeycodeOffset, level ? KeyState::shift : 0u};
        }
    return {0, 0};
}

} // namespace tavelle::testing
