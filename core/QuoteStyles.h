#pragma once

#include "core/QuoteLanguage.h"
#include "core/QuoteStyle.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle {

// The quote style of every language for one user: the languages they write in, each in the
// region its code names ("pt-BR", "de-CH"), every other language in its main region. Readers
// of text look for the marks of the user's languages (and of the language chosen for a key).
class QuoteStyles {
public:
    // German and English, as before any language was chosen.
    static const QuoteStyles& standard();

    // Codes that name no known language are skipped; an empty list gives German and English.
    explicit QuoteStyles(const std::vector<std::string>& languageCodes);

    const QuoteStyle& of(QuoteLanguage language) const {
        return *styles_[static_cast<size_t>(language)];
    }
    const std::vector<QuoteLanguage>& languages() const { return languages_; }
    bool contains(QuoteLanguage language) const;

    // Which language a quote opened with this mark belongs to: `preferred` when its style opens
    // so, else the first of the user's languages whose style does.
    std::optional<QuoteLanguage> openedBy(std::string_view mark, bool isDouble,
                                          std::optional<QuoteLanguage> preferred) const;

    bool operator==(const QuoteStyles& other) const;

private:
    std::array<const QuoteStyle*, allCases<QuoteLanguage>().size()> styles_{};
    std::vector<QuoteLanguage> languages_;
};

} // namespace tavelle
