// Per quote key, the time from the key event reaching the engine to the edit handed to the
// client (committed or forwarded), with the real recognizer, keymap and Compose table; and the
// same for the keys around them. Prints median and p99 in microseconds.
// Usage: ibus_engine_latency [ROUNDS]
#include "platform/fake/FakePlatform.h"
#include "platform/linux/ibus/InputMethodAccessibility.h"
#include "platform/linux/ibus/InputMethodAppLookup.h"
#include "platform/linux/ibus/InputMethodInjector.h"
#include "platform/linux/ibus/InputMethodKeySource.h"
#include "platform/linux/ibus/InputMethodKeyboard.h"
#include "platform/linux/keyboard/XkbKeymaps.h"
#include "recognizer/NgramRecognizer.h"
#include "tests/ibus/FakeInputContext.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <xkbcommon/xkbcommon.h>

using namespace tavelle;

namespace {

// Takes its own copy to sort, so the caller's order stays. The index is p times the size, rounded
// down: 600 values give 300 for the median and 594 for p99. The min keeps p = 1 on the last value,
// and no values give 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv) {
    // atoi yields 0 for text that is no number, which max raises to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // The objects below are wired together by reference, so each is declared after those it uses
    // and destroyed before them.
    testing::FakeInputContext client;
    FakePlatform platform;
    InputMethodFocus focus;
    InputMethodKeyboard keyboard{focus};
    InputMethodAccessibility accessibility{focus};
    InputMethodInjector injector{focus};
    InputMethodAppLookup apps{focus, platform.apps};
    // The lambda holds keyboard by reference and asks it for the keymap when called, instead of
    // fixing one here.
    InputMethodKeySource keys{focus, DeadKeys([&] { return keyboard.keymap(); },
                                              XkbKeymaps::composeTable("en_US.UTF-8"))};
    QuoteDecider decider{
        QuoteDecider::Platform{accessibility, platform.processes, apps, platform.clock,
                               [] { return std::optional<QuoteLanguage>(QuoteLanguage::german); },
                               [] { return std::vector<std::string>{"de-DE"}; }, nullptr},
        makeLanguageDetector(), nullptr};
    KeyTap tap{decider, keys, injector, DeadKeys(nullptr, nullptr)};
    focus.focusIn(client);
    tap.start();

    xkb_keymap* map = keyboard.keymap().get();
    // Three quote keys per round, so 200 rounds give 600 quote samples. The text must stay ASCII,
    // because the loop below treats each byte as one character.
    const std::string sentence = "Wir haben heute lange gearbeitet, und dann sagte er \"gut\" und "
                                 "es's war gut. ";
    std::vector<double> quotes, others;
    using Clock = std::chrono::steady_clock;
    for (int round = 0; round < rounds; ++round) {
        // Rounds 0, 10, 20 and so on start with an empty field; in between the text keeps growing.
        // The key source is told of the caret move, since the field was changed without a key.
        if (round % 10 == 0) { // a fresh field now and then, as when the user moves on
            client.field.setText("");
            keys.caretMoved();
        }
        for (const char c : sentence) {
            // Through unsigned char, so that a char above 127 could not turn into a huge code
            // point where char is signed.
            const uint32_t keysym = xkb_utf32_to_keysym(static_cast<unsigned char>(c));
            // Looked up before the clock starts, so that finding the key's code and modifiers is
            // not counted.
            const auto [code, state] = testing::keyOn(map, keysym);
            const auto start = Clock::now();
            const bool consumed = keys.processKey(keysym, code, state);
            const double micros =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            // A key the engine leaves alone is typed by the client, as an application would do, so
            // the field holds the text the next key follows. This happens after the time was
            // taken.
            if (!consumed)
                client.typeAsClient(keysym);
            (c == '"' || c == '\'' ? quotes : others).push_back(micros);
        }
    }
    std::printf("quote keys: %zu, median %.1f us, p99 %.1f us\n", quotes.size(),
                percentile(quotes, 0.5), percentile(quotes, 0.99));
    std::printf("other keys: %zu, median %.1f us, p99 %.1f us\n", others.size(),
                percentile(others, 0.5), percentile(others, 0.99));
    return 0;
}
