#pragma once

#include "core/LanguageDetector.h"
#include "platform/fake/FakePlatform.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavelle::cli {

// Types a text key by key into a simulated text field through the real key tap and quote
// decider: the field reports its text before the cursor (nothing after it) and receives what
// the key tap types.
class PipelineRetyper {
public:
    // With a fixed language every text is judged to be in it (in the region its code names,
    // "fr-CH"); otherwise the detector decides among `languages`, the languages the user
    // writes in (none: the system's with German and English).
    PipelineRetyper(std::shared_ptr<LanguageDetector> detector,
                    std::optional<std::string> fixedLanguage,
                    std::vector<std::string> systemLanguages,
                    std::vector<std::string> languages);
    PipelineRetyper(std::optional<QuoteLanguage> fixedLanguage,
                    std::shared_ptr<LanguageDetector> detector,
                    std::vector<std::string> systemLanguages)
        : PipelineRetyper(std::move(detector),
                          fixedLanguage ? std::optional<std::string>(rawValue(*fixedLanguage))
                                        : std::nullopt,
                          std::move(systemLanguages), {}) {}

    // The active keyboard layout's language; none by default.
    void setKeyboardLanguage(std::optional<QuoteLanguage> language) {
        platform_.keyboardLanguage = language;
    }

    // An empty field in a window of its own, then the text typed into it.
    std::string retype(std::string_view text, const std::string& window = "convert");

private:
    static constexpr const char* desktopID = "tavelle-cli.convert";

    FakePlatform platform_;
    QuoteDecider decider_;
    KeyTap tap_;
};

} // namespace tavelle::cli
