#pragma once

#include "platform/fake/FakeKeySource.h"
#include "platform/fake/FakeTextField.h"
#include "typing/KeyInjector.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// Carries injected typing out on the simulated field and records it ("<BS>" per Backspace,
// each character as typed). With echo on, every posted event also passes the key source
// again, marked as Tavelle's own, as posted events do on X11.
class FakeKeyInjector final : public KeyInjector {
public:
    FakeKeyInjector(FakeTextField& field, FakeKeySource& source) : field_(field), source_(source) {}

    bool pressBackspace() override;
    bool typeCharacter(std::string_view character) override;
    void noteTypedBefore(std::string_view typed) override;

    std::string posted() const;
    std::vector<std::string> events;
    // Each note, with what the field held before the caret then.
    struct Note {
        std::string typed;
        std::string field;
    };
    std::vector<Note> notes;
    bool echo = false;
    bool fails = false;
    // Posts this many events, then fails every one after (a backend losing its connection).
    std::optional<size_t> failsAfter;

private:
    bool refuses() const { return fails || (failsAfter && events.size() >= *failsAfter); }

    FakeTextField& field_;
    FakeKeySource& source_;
};

} // namespace tavelle
