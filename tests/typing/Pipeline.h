/*
 * Joins a fake platform, a QuoteDecider and a KeyTap so that tests can type keys and read the
 * resulting field text. The tap takes keys from the platform and asks the decider about quotes,
 * and the decider's reports are collected in order. Tests set languages and field text on the
 * platform before they type.
 */
#pragma once

#include "platform/fake/FakePlatform.h"
#include "platform/linux/keyboard/XkbKeymaps.h"
#include "tests/typing/WordRecognizer.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#include <memory>
#include <vector>

namespace tavelle::testing {

// The whole typing pipeline over the fake platform: keys in, the field's text out.
struct Pipeline {
    // Without a detector the pipeline tells the languages apart by a few common words.
    explicit Pipeline(std::shared_ptr<xkb_keymap> keymap = nullptr, std::string composeLocale = "",
                      std::shared_ptr<LanguageDetector> detector = nullptr)
        : decider(platform.deciderPlatform(),
                  detector ? std::move(detector)
                           : std::make_shared<LanguageDetector>(std::make_unique<WordRecognizer>()),
                  [this](const DecisionReport& report) { reports.push_back(report); }),
          tap(decider, platform.keys, platform.injector,
              DeadKeys([this] { return platform.keyboard.keymap(); },
                       composeLocale.empty() ? nullptr : XkbKeymaps::composeTable(composeLocale)),
              &platform.log) {
        // DeadKeys fetches the keymap through a callback, so it sees this layout although the tap
        // was built earlier. Layout and composer are in place before the tap starts.
        platform.keyboard.setLayout(std::move(keymap), std::nullopt);
        if (!composeLocale.empty())
            platform.keys.composer.emplace([this] { return platform.keyboard.keymap(); },
                                           XkbKeymaps::composeTable(composeLocale));
        tap.start();
    }

    void setDebugLog(bool on) {
        // Starts from the current settings so that languages a test has already chosen survive the
        // switch.
        DetectionSettings settings = decider.resolver().settings();
        settings.keepsDebugLog = on;
        decider.resolver().setSettings(settings);
    }
    std::string text() const { return platform.field.text(); }
    KeyVerdict press(uint32_t keysym, uint32_t modifiers = 0) {
        return platform.keys.press(platform.keyboard.key(keysym, modifiers));
    }

    // Members are built in this order, and the decider and tap use the ones above them. The
    // callbacks capture this, so a Pipeline must stay where it was built.
    FakePlatform platform;
    std::vector<DecisionReport> reports;
    QuoteDecider decider;
    KeyTap tap;
};

} // namespace tavelle::testing
