#pragma once

#include "core/Expected.h"
#include "core/Json.h"
#include "core/QuoteLanguage.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// The user's detection thresholds and fallback choices.
struct DetectionSettings {
    int minimumLetters = 20;
    double minimumConfidence = 0.6;
    int shortTextMinimumLetters = 6;
    double shortTextMinimumConfidence = 0.9;
    double stickySeconds = 600;
    bool useKeyboardLayout = true;
    std::optional<QuoteLanguage> fallbackLanguage;
    bool keepsDebugLog = false;
    // The languages the user writes in, as language codes with an optional region ("fr",
    // "pt-BR"), in order: only these are recognised. Empty: German and English; the program
    // puts the system's languages before them.
    std::vector<std::string> languages;

    bool operator==(const DetectionSettings&) const = default;
};

Json toJson(const DetectionSettings& settings);
Expected<DetectionSettings> detectionSettingsFromJson(const Json& json);

// The user's languages as the program uses them: the stored ones, or else the system's
// languages Tavelle knows followed by German and English.
std::vector<std::string> effectiveLanguages(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& systemLanguages);

} // namespace tavelle
