/*
 * Carries the detection limits with their defaults, and declares their way to JSON and back.
 */
#pragma once

#include "core/Expected.h"
#include "core/Json.h"
#include "core/QuoteLanguage.h"

#include <optional>

namespace tavelle {

// The user's detection thresholds and fallback choices.
struct DetectionSettings {
    // The defaults from here on also fill in for members missing from the JSON. Since toJson
    // writes these numbers out, a changed default does not reach settings already saved with them.
    int minimumLetters = 20;
    double minimumConfidence = 0.6;
    int shortTextMinimumLetters = 6;
    double shortTextMinimumConfidence = 0.9;
    double stickySeconds = 600;
    bool useKeyboardLayout = true;
    std::optional<QuoteLanguage> fallbackLanguage;
    bool keepsDebugLog = false;

    bool operator==(const DetectionSettings&) const = default;
};

Json toJson(const DetectionSettings& settings);
Expected<DetectionSettings> detectionSettingsFromJson(const Json& json);

} // namespace tavelle
