#pragma once

#include "core/QuoteLanguage.h"

#include <string_view>

namespace tavelle {

// The characters of one quote style. German closes with the characters English opens with,
// and English's single close is its apostrophe: readers of text must not infer the language
// from a single character. Swedish opens and closes with the same marks (”…”).
struct QuoteStyle {
    std::string_view doubleOpen;
    std::string_view doubleClose;
    std::string_view singleOpen;
    std::string_view singleClose;
    std::string_view apostrophe;
    // Typed inside the double marks, after the opening and before the closing (French « »
    // take a narrow no-break space); empty for most styles.
    std::string_view innerSpace = {};

    static const QuoteStyle german;
    static const QuoteStyle english;
    static const QuoteStyle straight;
    // The language's style in its main region (German of Germany, French of France).
    static const QuoteStyle& forLanguage(QuoteLanguage language);
    // The style of a language in a region ("CH", "BR"); the main region's for an empty or
    // unknown one.
    static const QuoteStyle& forLanguage(QuoteLanguage language, std::string_view region);

    bool opensAndClosesAlike() const { return doubleOpen == doubleClose; }

    bool operator==(const QuoteStyle&) const = default;
};

inline constexpr QuoteStyle QuoteStyle::german{"\u201E", "\u201C", "\u201A", "\u2018", "\u2019"};
inline constexpr QuoteStyle QuoteStyle::english{"\u201C", "\u201D", "\u2018", "\u2019", "\u2019"};
inline constexpr QuoteStyle QuoteStyle::straight{"\"", "\"", "'", "'", "'"};

} // namespace tavelle
