#pragma once

#include "core/DetectionSettings.h"
#include "core/LanguageDetector.h"
#include "core/QuoteLanguage.h"
#include "core/QuoteStyles.h"
#include "core/RawValues.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavelle {

enum class LanguageSource {
    detected,
    sticky,
    appDefault,
    keyboardLayout,
    fallbackSetting,
    systemLanguage
};

template <> struct RawValueTable<LanguageSource> {
    using S = LanguageSource;
    static constexpr std::array<std::pair<S, std::string_view>, 6> entries{{
        {S::detected, "detected"},
        {S::sticky, "sticky"},
        {S::appDefault, "appDefault"},
        {S::keyboardLayout, "keyboardLayout"},
        {S::fallbackSetting, "fallbackSetting"},
        {S::systemLanguage, "systemLanguage"},
    }};
};

struct LanguageInputs {
    std::string window;
    std::optional<QuoteLanguage> appDefault;
    std::optional<QuoteLanguage> keyboardLanguage;
    std::vector<std::string> systemLanguages;
    double now = 0; // seconds on a clock the caller keeps steady
    bool operator==(const LanguageInputs&) const = default;
};

struct LanguageResolution {
    QuoteLanguage language = QuoteLanguage::english;
    LanguageSource source = LanguageSource::systemLanguage;
    std::optional<double> confidence;
    bool operator==(const LanguageResolution&) const = default;
};

// Detection on the last words and the paragraph, then the window's memory and the
// fallbacks.
class LanguageResolver {
public:
    // The window memory is bounded whatever the caller passes as window names: at most this
    // many windows (the least recently detected one goes first), each kept under a key of at
    // most keyLimit bytes (a longer name is kept as its digest).
    static constexpr size_t windowLimit = 128;
    static constexpr size_t keyLimit = 256;

    LanguageResolver(DetectionSettings settings, std::shared_ptr<LanguageDetector> detector);

    const DetectionSettings& settings() const { return settings_; }
    // The languages recognised and taken from the system and the keyboard.
    const std::vector<QuoteLanguage>& languages() const { return candidates_; }
    // A different value empties the window memory.
    void setSettings(const DetectionSettings& settings);

    LanguageResolution resolve(std::string_view before, const LanguageInputs& inputs);

    // Detection alone, on the last words and then the paragraph, leaving the window memory
    // alone: the language when a guess passes the thresholds, and the confidence a
    // resolution reports.
    struct Detection {
        std::optional<QuoteLanguage> language;
        std::optional<double> confidence;
    };
    Detection detect(const TextBeforeCursor& text);
    LanguageResolution resolve(const TextBeforeCursor& text, const LanguageInputs& inputs);

    // Remembers a language recognised outside resolve() as the window's last detected one.
    void remember(QuoteLanguage language, const LanguageInputs& inputs);

    // Windows remembered now, and the bytes their keys hold.
    size_t rememberedWindows() const { return sticky_.size(); }
    size_t rememberedKeyBytes() const;

private:
    struct Remembered {
        QuoteLanguage language;
        double time;
        uint64_t order; // when it was last set, for dropping the oldest
    };
    static std::string keyOf(const std::string& window);

    bool isCandidate(QuoteLanguage language) const;

    DetectionSettings settings_;
    std::vector<QuoteLanguage> candidates_; // the settings' languages, recognised alone
    std::shared_ptr<LanguageDetector> detector_;
    std::unordered_map<std::string, Remembered> sticky_;
    uint64_t nextOrder_ = 0;
};

} // namespace tavelle
