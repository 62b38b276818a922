#pragma once

#include "core/QuoteLanguage.h"
#include "core/QuoteModes.h"

#include <optional>

namespace tavelle {

struct AppRule {
    QuoteMode quoteMode = QuoteMode::automatic;
    std::optional<QuoteLanguage> defaultLanguage;
    // Only acts while a default language is present.
    bool lockLanguage = false;

    static AppRule standard() { return {}; }
    bool operator==(const AppRule&) const = default;
};

} // namespace tavelle
