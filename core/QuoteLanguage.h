#pragma once

#include "core/RawValues.h"

#include <optional>
#include <string_view>

namespace tavelle {

enum class QuoteLanguage { german, english };

template <> struct RawValueTable<QuoteLanguage> {
    static constexpr std::array<std::pair<QuoteLanguage, std::string_view>, 2> entries{{
        {QuoteLanguage::german, "de"},
        {QuoteLanguage::english, "en"},
    }};
};

// From a full language code ("de-DE", "EN_us"): only the first subtag counts.
std::optional<QuoteLanguage> quoteLanguageFromCode(std::string_view languageCode);

} // namespace tavelle
