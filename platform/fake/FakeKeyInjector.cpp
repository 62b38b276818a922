/*
 * Carries out each injected event in a fixed order: record it, edit the field, reset the
 * application's composer, then echo if asked. A sink that hears the echo thus finds the field
 * already changed.
 */
#include "platform/fake/FakeKeyInjector.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelle {

bool FakeKeyInjector::pressBackspace() {
    // A refused event leaves no record and no edit. With failsAfter at 2, the third event is the
    // first refused.
    if (refuses())
        return false;
    events.push_back("<BS>");
    field_.backspace();
    source_.applicationCommitted();
    if (echo) {
        KeyEvent event;
        event.keysym = XKB_KEY_BackSpace;
        source_.echo(event);
    }
    return true;
}

bool FakeKeyInjector::typeCharacter(std::string_view character) {
    if (refuses())
        return false;
    events.emplace_back(character);
    field_.insert(character);
    source_.applicationCommitted();
    if (echo) {
        KeyEvent event;
        event.text = std::string(character);
        source_.echo(event);
    }
    return true;
}

void FakeKeyInjector::noteTypedBefore(std::string_view typed) {
    const TextRange selection = field_.selection();
    // Stops at the selection's start, so selected text is left out.
    notes.push_back({std::string(typed), field_.text({0, selection.location})});
}

std::string FakeKeyInjector::posted() const {
    std::string all;
    for (const std::string& event : events)
        all += event;
    return all;
}

} // namespace tavelle
