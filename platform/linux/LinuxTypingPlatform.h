#pragma once

#include "platform/linux/apps/DesktopAppLookup.h"
#include "platform/linux/journal/JournalLogSink.h"
#include "platform/linux/keyboard/LayoutLanguages.h"
#include "platform/linux/processes/ProcfsProcessTable.h"
#include "typing/KeyboardLayout.h"
#include "typing/QuoteDecider.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// The Linux facilities the quote decider needs that do not depend on the display server:
// /proc, desktop entries, the journal, xkeyboard-config's layout languages and the locale.
// The display backend adds its accessibility service and keyboard.
class LinuxTypingPlatform {
public:
    LinuxTypingPlatform();

    QuoteDecider::Platform deciderPlatform(Accessibility& accessibility, KeyboardLayout& keyboard);

    // The active layout's language, from evdev.xml (read once, at construction).
    std::optional<QuoteLanguage> keyboardLanguage(KeyboardLayout& keyboard);
    // The layouts and languages read from evdev.xml; null where it could not be read.
    const LayoutLanguages* layoutLanguages() const {
        return layoutLanguages_ ? &layoutLanguages_.value() : nullptr;
    }

    ProcfsProcessTable& processes() { return processes_; }
    DesktopAppLookup& apps() { return apps_; }
    JournalLogSink& log() { return log_; }

private:
    ProcfsProcessTable processes_;
    DesktopAppLookup apps_{processes_};
    JournalLogSink log_;
    Expected<LayoutLanguages> layoutLanguages_;
    std::vector<std::string> preferredLanguages_;
};

} // namespace tavelle
