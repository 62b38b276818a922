/*
 * Maps a language tag to one of the two supported quote languages by its first non-empty subtag,
 * skipping leading separators; "deu" or "fr" gives no result.
 */
#include "core/QuoteLanguage.h"

namespace tavelle {

std::optional<QuoteLanguage> quoteLanguageFromCode(std::string_view code) {
    size_t start = 0;
    while (start < code.size() && (code[start] == '-' || code[start] == '_'))
        ++start;
    if (start == code.size())
        return std::nullopt;
    size_t end = code.find_first_of("-_", start);
    std::string_view first = code.substr(start, end == std::string_view::npos ? end : end - start);
    if (first.size() != 2)
        return std::nullopt;
    // Setting bit 0x20 lowercases ASCII letters, so "DE" and "de" match alike.
    const char a = static_cast<char>(first[0] | 0x20), b = static_cast<char>(first[1] | 0x20);
    if (a == 'd' && b == 'e')
        return QuoteLanguage::german;
    if (a == 'e' && b == 'n')
        return QuoteLanguage::english;
    return std::nullopt;
}

} // namespace tavelle
