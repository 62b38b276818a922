/*
 * Gathers the Linux services a quote decider needs into one struct, after the constructor has done
 * the slow reading of layout languages, preferred languages and desktop entries.
 */
#include "platform/linux/LinuxTypingPlatform.h"

#include "platform/linux/locale/PreferredLanguages.h"
#include "typing/Clock.h"

namespace tavelle {

// Both read files: at start-up, not while the first quote key waits.
LinuxTypingPlatform::LinuxTypingPlatform()
    : layoutLanguages_(LayoutLanguages::load()),
      preferredLanguages_(PreferredLanguages::fromEnvironment()) {
    apps_.indexEntries();
}

std::optional<QuoteLanguage> LinuxTypingPlatform::keyboardLanguage(KeyboardLayout& keyboard) {
    const std::optional<LayoutName> layout = keyboard.activeLayout();
    if (!layout)
        return std::nullopt;
    if (!layoutLanguages_)
        return std::nullopt;
    return layoutLanguages_->quoteLanguage(*layout);
}

QuoteDecider::Platform LinuxTypingPlatform::deciderPlatform(Accessibility& accessibility,
                                                            KeyboardLayout& keyboard) {
    // The callbacks hold this object and the keyboard by reference, so both must outlive the
    // decider. The layout is asked for anew on each call; the preferred languages are a copy of
    // the list read at construction.
    return QuoteDecider::Platform{
        accessibility,
        processes_,
        apps_,
        Clock::system(),
        [this, &keyboard] { return keyboardLanguage(keyboard); },
        [this] { return preferredLanguages_; },
        &log_,
    };
}

} // namespace tavelle
