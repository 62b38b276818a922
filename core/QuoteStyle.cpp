#include "core/QuoteStyle.h"

#include <unicode/ulocdata.h>
#include <unicode/ustring.h>

#include <array>
#include <map>
#include <mutex>
#include <string>

namespace tavelle {

namespace {

constexpr std::string_view narrowNoBreakSpace = "\u202F";

// Every mark a style may hold, so that styles built at run time point at static text.
constexpr std::string_view marks[] = {"\u201E", "\u201C", "\u201D", "\u201A", "\u2018",
                                      "\u2019", "\u00AB", "\u00BB", "\u2039", "\u203A"};

std::string_view knownMark(std::string_view mark) {
    for (std::string_view known : marks)
        if (known == mark)
            return known;
    return {};
}

bool isSingleMark(std::string_view mark) {
    return mark == "\u201A" || mark == "\u2018" || mark == "\u2019" || mark == "\u2039" ||
           mark == "\u203A";
}

// The single mark of the same shape as a double one, and the other way round.
std::string_view singleOf(std::string_view mark) {
    if (mark == "\u201E") return "\u201A";
    if (mark == "\u201C") return "\u2018";
    if (mark == "\u201D") return "\u2019";
    if (mark == "\u00AB") return "\u2039";
    if (mark == "\u00BB") return "\u203A";
    return mark;
}

std::string_view doubleOf(std::string_view mark) {
    if (mark == "\u201A") return "\u201E";
    if (mark == "\u2018") return "\u201C";
    if (mark == "\u2019") return "\u201D";
    if (mark == "\u2039") return "\u00AB";
    if (mark == "\u203A") return "\u00BB";
    return mark;
}

struct MarkPair {
    std::string_view open, close;
    bool valid() const { return !open.empty() && !close.empty(); }
    bool isSingle() const { return isSingleMark(open) && isSingleMark(close); }
    bool isDouble() const { return !isSingleMark(open) && !isSingleMark(close); }
};

MarkPair delimiters(ULocaleData* data, ULocaleDataDelimiterType open,
                    ULocaleDataDelimiterType close) {
    auto read = [&](ULocaleDataDelimiterType type) -> std::string_view {
        UChar buffer[8];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ulocdata_getDelimiter(data, type, buffer, 8, &status);
        if (U_FAILURE(status) || length <= 0)
            return {};
        char utf8[32];
        int32_t bytes = 0;
        u_strToUTF8(utf8, sizeof utf8, &bytes, buffer, length, &status);
        if (U_FAILURE(status))
            return {};
        return knownMark(std::string_view(utf8, static_cast<size_t>(bytes)));
    };
    return {read(open), read(close)};
}

// The locale's first and second level marks as a double and a single pair: the double key
// types the double pair of either level (Dutch gives single marks first and still writes
// “…”), the single key a single pair of either level or the single shape of the double one.
QuoteStyle fromLocale(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    ULocaleData* data = ulocdata_open(locale.c_str(), &status);
    if (U_FAILURE(status) || !data)
        return QuoteStyle::english;
    const MarkPair first = delimiters(data, ULOCDATA_QUOTATION_START, ULOCDATA_QUOTATION_END);
    const MarkPair second =
        delimiters(data, ULOCDATA_ALT_QUOTATION_START, ULOCDATA_ALT_QUOTATION_END);
    ulocdata_close(data);
    if (!first.valid())
        return QuoteStyle::english;

    MarkPair doubles = first;
    if (!first.isDouble())
        doubles = second.valid() && second.isDouble()
                      ? second
                      : MarkPair{doubleOf(first.open), doubleOf(first.close)};
    MarkPair singles;
    if (first.isSingle())
        singles = first;
    else if (second.valid() && second.isSingle())
        singles = second;
    else if (second.valid() && second.isDouble() && second.open != "\u00AB" &&
             second.open != "\u00BB")
        singles = {singleOf(second.open), singleOf(second.close)};
    else
        singles = {singleOf(doubles.open), singleOf(doubles.close)};
    return {doubles.open, doubles.close, singles.open, singles.close, "\u2019"};
}

QuoteStyle build(QuoteLanguage language, std::string_view region) {
    if (region.empty()) {
        if (language == QuoteLanguage::german)
            return QuoteStyle::german;
        if (language == QuoteLanguage::english)
            return QuoteStyle::english;
    }
    // Swiss writers use guillemets in German as in French, without spaces inside.
    if (region == "CH" && (language == QuoteLanguage::german || language == QuoteLanguage::french))
        return {"\u00AB", "\u00BB", "\u2039", "\u203A", "\u2019"};
    std::string locale(rawValue(language));
    if (!region.empty())
        locale += "_" + std::string(region);
    QuoteStyle style = fromLocale(locale);
    if (language == QuoteLanguage::french && style.doubleOpen == "\u00AB")
        style.innerSpace = narrowNoBreakSpace;
    return style;
}

} // namespace

const QuoteStyle& QuoteStyle::forLanguage(QuoteLanguage language) {
    static const auto table = [] {
        constexpr auto languages = allCases<QuoteLanguage>();
        std::array<QuoteStyle, languages.size()> styles{};
        for (size_t i = 0; i < languages.size(); ++i)
            styles[i] = build(languages[i], {});
        return styles;
    }();
    return table[static_cast<size_t>(language)];
}

const QuoteStyle& QuoteStyle::forLanguage(QuoteLanguage language, std::string_view region) {
    if (region.empty())
        return forLanguage(language);
    static std::mutex mutex;
    static std::map<std::pair<QuoteLanguage, std::string>, QuoteStyle> regional;
    std::string key;
    for (char c : region.substr(0, 3))
        key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    const std::lock_guard lock(mutex);
    auto found = regional.find({language, key});
    if (found == regional.end())
        found = regional.emplace(std::pair{language, key}, build(language, key)).first;
    return found->second;
}

} // namespace tavelle
