#pragma once

#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeTextField.h"
#include "typing/Accessibility.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelle {

// The accessibility service over one simulated field, owned by one process. It records every
// call and can make each call cost time on a fake clock, or fail.
class FakeAccessibility final : public Accessibility {
public:
    FakeAccessibility(FakeTextField& field, int32_t pid, FakeClock* clock = nullptr)
        : field_(field), pid_(pid), clock_(clock) {}

    std::unique_ptr<AccessibleElement> focusedElement(int32_t pid, Timeout timeout) override;
    std::optional<std::string> focusedWindow(int32_t pid, Timeout timeout) override;

    // What the simulated field declares.
    ElementRole role{"text", std::nullopt, false, false};
    std::optional<std::string> placeholder;
    bool reportsCharacterCount = true;
    std::optional<std::string> window = "1";
    bool hasFocus = true;
    // Positions in user-perceived characters rather than code points, as a platform that
    // counts that way would report them.
    bool countsCharacters = false;
    // Calls by name ("focusedElement", "role", "selection", "text", "characterCount",
    // "placeholder", "focusedWindow") that answer nullopt.
    std::set<std::string> failing;
    // What each call costs on the clock.
    std::chrono::microseconds callCost{0};
    // Runs before each call is answered: the application's own work meanwhile.
    std::function<void()> beforeAnswer;

    // Every call made, by name, in order; with the timeout it was given.
    struct Call {
        std::string name;
        Timeout timeout;
    };
    std::vector<Call> calls;
    std::vector<std::string> callNames() const;
    FakeTextField& field() { return field_; }

    // Records a call and spends its cost; false when the call is to fail.
    bool enter(const char* name, Timeout timeout);

private:
    FakeTextField& field_;
    int32_t pid_;
    FakeClock* clock_;
};

} // namespace tavelle
