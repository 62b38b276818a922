/*
 * Ties the fakes into one desktop, where type() and the quote decider work on the same field,
 * clock and process.
 */
#include "platform/fake/FakePlatform.h"

namespace tavelle {

FakePlatform::FakePlatform(int32_t pid) : pid(pid) {
    keyboard.pid = pid;
    processes.add(ProcessRecord{pid, 1, pid, "fake-app", false}, 1000, "/usr/bin/fake-app");
}

QuoteDecider::Platform FakePlatform::deciderPlatform() {
    // The lambdas read the language members at each call, so later changes to them show.
    return QuoteDecider::Platform{
        accessibility,
        processes,
        apps,
        clock,
        [this] { return keyboardLanguage; },
        [this] { return preferredLanguages; },
        &log,
    };
}

void FakePlatform::type(std::string_view text) {
    for (KeyEvent& event : keyboard.type(text)) {
        event.pid = pid;
        keys.press(std::move(event));
    }
}

} // namespace tavelle
