#pragma once

#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeAppLookup.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeKeyInjector.h"
#include "platform/fake/FakeKeySource.h"
#include "platform/fake/FakeKeyboard.h"
#include "platform/fake/FakeProcessTable.h"
#include "platform/fake/FakeTextField.h"
#include "platform/fake/RecordingLogSink.h"
#include "typing/QuoteDecider.h"

#include <string_view>

namespace tavelle {

// One simulated desktop: a text field in the application running as `pid`, with everything
// the quote decider and the key tap reach the system through.
struct FakePlatform {
    static constexpr int32_t defaultPid = 4242;

    explicit FakePlatform(int32_t pid = defaultPid);
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    QuoteDecider::Platform deciderPlatform();
    // Presses the keys of text, one per character, in the field's process.
    void type(std::string_view text);

    int32_t pid;
    FakeClock clock;
    FakeTextField field;
    FakeAccessibility accessibility{field, pid, &clock};
    FakeProcessTable processes;
    FakeAppLookup apps;
    FakeKeySource keys{field};
    FakeKeyInjector injector{field, keys};
    FakeKeyboard keyboard;
    RecordingLogSink log;
    std::optional<QuoteLanguage> keyboardLanguage;
    std::vector<std::string> preferredLanguages{"en-US"};
};

} // namespace tavelle
