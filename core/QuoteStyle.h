#pragma once

#include "core/QuoteLanguage.h"

#include <string_view>

namespace tavelle {

// The five characters of one quote language. German closes with the characters English
// opens with, and English's single close is its apostrophe: readers of text must not
// infer the language from a single character.
struct QuoteStyle {
    std::string_view doubleOpen;
    std::string_view doubleClose;
    std::string_view singleOpen;
    std::string_view singleClose;
    std::string_view apostrophe;

    static const QuoteStyle german;
    static const QuoteStyle english;
    static const QuoteStyle straight;
    static const QuoteStyle& forLanguage(QuoteLanguage language);

    bool operator==(const QuoteStyle&) const = default;
};

inline constexpr QuoteStyle QuoteStyle::german{"\u201E", "\u201C", "\u201A", "\u2018", "\u2019"};
inline constexpr QuoteStyle QuoteStyle::english{"\u201C", "\u201D", "\u2018", "\u2019", "\u2019"};
inline constexpr QuoteStyle QuoteStyle::straight{"\"", "\"", "'", "'", "'"};

inline const QuoteStyle& QuoteStyle::forLanguage(QuoteLanguage language) {
    return language == QuoteLanguage::german ? german : english;
}

} // namespace tavelle
