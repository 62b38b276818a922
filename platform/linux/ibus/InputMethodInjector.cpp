/*
 * Carries out edits in the focused field in one of two ways: surrounding-text deletions with
 * commits, or forwarded key events. An edit first runs followKey, which picks the way and reloads
 * the text before the caret once per key serial, so several edits for one key stay on the same
 * path. Direct edits then update before_ themselves, because takeBefore measures the next deletion
 * against it. Without a focused context nothing is sent and the edit reports failure or an empty
 * result.
 */
#include "platform/linux/ibus/InputMethodInjector.h"

#include "core/Unicode.h"
#include "platform/linux/processes/ProcfsProcessTable.h"

#include <algorithm>
#include <vector>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

// A second edit for the same key returns early and builds on before_ as the first edit left it,
// not on the client's report.
void InputMethodInjector::followKey(InputContext& context) {
    if (serial_ == focus_.keySerial())
        return;
    serial_ = focus_.keySerial();
    before_.clear();
    const std::optional<SurroundingText> surrounding = context.surroundingText();
    // Without surrounding text there is nothing to measure a deletion against, so Backspace has to
    // go as a key.
    forwarding_ = !surrounding || keepsForwardedKeysInOrder(context.clientName());
    if (surrounding)
        before_ = surrounding->text.substr(
            0, unicode::codePointOffset(surrounding->text, surrounding->cursor));
}

bool InputMethodInjector::keepsForwardedKeysInOrder(std::string_view clientName) {
    return clientName == "gtk3-im" || clientName.starts_with("gtk3-im:");
}

bool InputMethodInjector::typesForwardedCharacters(std::string_view clientName) {
    return keepsForwardedKeysInOrder(clientName) || clientName == "QIBusInputContext";
}

bool InputMethodInjector::passesDeletionsOnUnconverted(std::string_view clientName) {
    // "wayland-input-method": Tavelle as KWin's own input method.
    return clientName == "gnome-shell" || clientName == "wayland-input-method";
}

int InputMethodInjector::gtkVersion(int32_t pid) {
    if (pid <= 0)
        return 0;
    ProcfsProcessTable table;
    // GTK 3 is looked for first, so a process that maps both libraries counts as 3.
    if (table.mapsLibrary(pid, "libgtk-3.so"))
        return 3;
    if (table.mapsLibrary(pid, "libgtk-4.so"))
        return 4;
    return 0;
}

bool InputMethodInjector::isGtk3Process(int32_t pid) {
    if (gtkVersion(pid) != 3)
        return false;
    // Measured with GNOME Shell 43 (its Mutter is libmutter-11); a later Mutter may convert
    // the count itself, and bytes counted here would then delete too much.
    static const bool unconverted = [] {
        // The process table is scanned only on the first call that gets this far; the answer is
        // kept for the rest of the run.
        ProcfsProcessTable table;
        for (const ProcessRecord& process :
             table.processes().value_or(std::vector<ProcessRecord>{}))
            if (process.command == "gnome-shell" &&
                table.mapsLibrary(process.pid, "libmutter-11.so"))
                return true;
        return false;
    }();
    return unconverted;
}

// With "né" before the caret (é as one code point) and a count of 3, two characters are known and
// one lies beyond them: the result is 2 + 1 = 3 code points, or 3 + 1 = 4 bytes, and before_ ends
// up empty.
uint32_t InputMethodInjector::takeBefore(int count, bool inBytes) {
    if (count <= 0)
        return 0;
    const SegmentedText characters(before_);
    const size_t known = std::min(characters.size(), static_cast<size_t>(count));
    const size_t keep = characters.size() - known;
    const std::string_view taken = characters.slice(keep, characters.size());
    const size_t units = inBytes ? taken.size() : unicode::codePointCount(taken);
    before_.resize(characters.slice(0, keep).size());
    return static_cast<uint32_t>(units + (static_cast<size_t>(count) - known));
}

bool InputMethodInjector::pressBackspace() {
    InputContext* context = focus_.context();
    if (!context)
        return false;
    followKey(*context);
    if (!forwarding_) {
        context->deleteBeforeCursor(takeBefore(1));
        return true;
    }
    // Marked before the keys go out, so that a reset the client sends in answer is recognised as
    // their echo and not taken for a caret move.
    focus_.forwardedDuringKey();
    context->forwardKey(XKB_KEY_BackSpace, evdevBackspace, KeyState::forwarded);
    context->forwardKey(XKB_KEY_BackSpace, evdevBackspace, KeyState::forwarded | KeyState::release);
    return true;
}

bool InputMethodInjector::typeCharacter(std::string_view character) {
    InputContext* context = focus_.context();
    if (!context || character.empty())
        return false;
    followKey(*context);
    if (!forwarding_) {
        context->commitText(character);
        before_.append(character);
        return true;
    }
    if (!typesForwardedCharacters(context->clientName()))
        return false;
    // Broken UTF-8 is refused rather than typed as U+FFFD.
    if (!unicode::isWellFormed(character))
        return false;
    // All keysyms are resolved before the first one is forwarded, so a character of several code
    // points goes out whole or not at all.
    std::vector<uint32_t> keyvals;
    for (const int32_t scalar : unicode::scalars(character)) {
        const uint32_t keyval = xkb_utf32_to_keysym(uint32_t(scalar));
        if (keyval == XKB_KEY_NoSymbol)
            return false;
        keyvals.push_back(keyval);
    }
    focus_.forwardedDuringKey();
    for (const uint32_t keyval : keyvals) {
        context->forwardKey(keyval, 0, KeyState::forwarded);
        context->forwardKey(keyval, 0, KeyState::forwarded | KeyState::release);
    }
    return true;
}

KeyInjector::Posted InputMethodInjector::replaceBefore(int deletions, std::string_view insert) {
    InputContext* context = focus_.context();
    if (!context)
        return {};
    followKey(*context);
    deletions = std::max(deletions, 0);
    const size_t characters = SegmentedText(insert).size();
    if (!forwarding_) {
        if (deletions > 0) {
            // The application's unit matters only where the client passes the count on unchanged;
            // for other clients the count is in code points.
            const bool inBytes = passesDeletionsOnUnconverted(context->clientName()) &&
                                 readsBytes_ && readsBytes_(focus_.pid());
            context->deleteBeforeCursor(takeBefore(deletions, inBytes));
        }
        if (!insert.empty()) {
            context->commitText(insert);
            before_.append(insert);
        }
        // Reports the characters asked for, not the code points or bytes sent to the client.
        return {deletions, characters};
    }
    if (characters > 0 && !typesForwardedCharacters(context->clientName())) {
        // Committed text would land ahead of forwarded Backspaces.
        if (deletions > 0)
            return {};
        context->commitText(insert);
        return {0, characters};
    }
    // Reached only with nothing to insert or with a client that types forwarded characters.
    return KeyInjector::replaceBefore(deletions, insert);
}

} // namespace tavelle
