#include "core/QuoteLanguage.h"

#include <string>

namespace tavelle {

namespace {

// The subtags of a code, split at "-" and "_", without empty ones; a POSIX locale's
// encoding and modifier (".UTF-8", "@euro") end the code.
template <class Visit> void forEachSubtag(std::string_view code, Visit visit) {
    code = code.substr(0, code.find_first_of(".@"));
    size_t start = 0;
    while (start < code.size()) {
        const size_t end = std::min(code.find_first_of("-_", start), code.size());
        if (end > start && !visit(code.substr(start, end - start)))
            return;
        start = end + 1;
    }
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::optional<QuoteLanguage> quoteLanguageFromCode(std::string_view code) {
    std::optional<QuoteLanguage> language;
    forEachSubtag(code, [&](std::string_view first) {
        const std::string name = lower(first);
        language = fromRawValue<QuoteLanguage>(name == "no" ? "nb" : name);
        return false;
    });
    return language;
}

std::string regionOfCode(std::string_view code) {
    std::string region;
    bool first = true;
    forEachSubtag(code, [&](std::string_view subtag) {
        if (first) {
            first = false;
            return true;
        }
        // A script subtag (four letters) may stand before the region.
        if (subtag.size() == 2) {
            for (char c : subtag)
                region += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            return false;
        }
        return subtag.size() == 4;
    });
    return region;
}

} // namespace tavelle
