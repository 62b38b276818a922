/*
 * Settles, for one user, which quote style each language uses and which language an opening mark
 * belongs to. The constructor first gives every language its main region's style, then lets the
 * user's codes replace it, so a lookup finds an entry for each language. The order of the codes is
 * kept and decides who owns a shared opening mark.
 */
#include "core/QuoteStyles.h"

#include <algorithm>

namespace tavelle {

const QuoteStyles& QuoteStyles::standard() {
    static const QuoteStyles styles(std::vector<std::string>{"de", "en"});
    return styles;
}

QuoteStyles::QuoteStyles(const std::vector<std::string>& codes) {
    for (QuoteLanguage language : allCases<QuoteLanguage>())
        styles_[static_cast<size_t>(language)] = &QuoteStyle::forLanguage(language);
    for (const std::string& code : codes) {
        const auto language = quoteLanguageFromCode(code);
        // The first code of a language wins: after "de-CH", a later "de" changes neither region
        // nor order.
        if (!language || contains(*language))
            continue;
        languages_.push_back(*language);
        styles_[static_cast<size_t>(*language)] =
            &QuoteStyle::forLanguage(*language, regionOfCode(code));
    }
    if (languages_.empty())
        languages_ = {QuoteLanguage::german, QuoteLanguage::english};
}

bool QuoteStyles::contains(QuoteLanguage language) const {
    return std::ranges::find(languages_, language) != languages_.end();
}

std::optional<QuoteLanguage> QuoteStyles::openedBy(std::string_view mark, bool isDouble,
                                                   std::optional<QuoteLanguage> preferred) const {
    auto opens = [&](QuoteLanguage language) {
        const QuoteStyle& style = of(language);
        return (isDouble ? style.doubleOpen : style.singleOpen) == mark;
    };
    if (preferred && opens(*preferred))
        return preferred;
    for (QuoteLanguage language : languages_)
        if (opens(language))
            return language;
    return std::nullopt;
}

// Order counts, since openedBy depends on it; styles are compared by value, not by address.
bool QuoteStyles::operator==(const QuoteStyles& other) const {
    if (languages_ != other.languages_)
        return false;
    for (size_t i = 0; i < styles_.size(); ++i)
        if (*styles_[i] != *other.styles_[i])
            return false;
    return true;
}

} // namespace tavelle
