#include "core/QuotePlacement.h"

#include <algorithm>

namespace tavelle {

bool QuotePlacement::isInOpeningSet(std::string_view c) {
    return c == "(" || c == "[" || c == "{" || c == "\u2013" || c == "\u2014" || c == "/";
}

QuotePlacement::QuotePlacement(const QuoteStyle& style, const TextBeforeCursor& text,
                               std::optional<std::string_view> after)
    : style_(style), text_(text), after_(after) {}

bool QuotePlacement::opensAfter(std::string_view c) const {
    return (unicode::isWhitespace(unicode::firstScalar(c))) || isInOpeningSet(c) ||
           c == style_.doubleOpen || c == style_.singleOpen;
}

bool QuotePlacement::lastIsLetter() const {
    const SegmentedText& chars = text_.characters();
    return !chars.empty() && chars.isLetter(chars.size() - 1);
}

bool QuotePlacement::isInsideWord() const {
    return lastIsLetter() && after_ && unicode::isLetter(unicode::firstScalar(*after_));
}

bool QuotePlacement::opens() const {
    const SegmentedText& chars = text_.characters();
    if (chars.empty())
        return true;
    size_t last = chars.size() - 1;
    // Look through one provisional apostrophe, so a double quote after it still opens.
    if (chars.character(last) == style_.apostrophe) {
        if (last == 0)
            return true;
        --last;
    }
    return opensAfter(chars.character(last));
}

bool QuotePlacement::opensDouble() const {
    if (opens())
        return true;
    const SegmentedText& chars = text_.characters();
    const size_t n = chars.size();
    if (n < 2 || !chars.isLetter(n - 2))
        return false;
    // A colon glued to a word in prose (He said:"Hello") and, in German, the hyphen of a
    // compound (Linux-„Kernel“) open, unless a quote of the style is open and ends there.
    const QuoteLanguage language =
        style_ == QuoteStyle::german ? QuoteLanguage::german : QuoteLanguage::english;
    const bool glued =
        chars.is(n - 1, ':') || (language == QuoteLanguage::german && chars.is(n - 1, '-'));
    return glued && text_.openDoubleQuoteLanguage() != language;
}

std::string_view QuotePlacement::singleQuote() const {
    if (isInsideWord())
        return style_.apostrophe;
    if (opens())
        return style_.apostrophe;
    if (text_.hasOpenSingleQuote(style_))
        return style_.singleClose;
    const SegmentedText& chars = text_.characters();
    if (!chars.empty() && (chars.isLetter(chars.size() - 1) || chars.isNumber(chars.size() - 1)))
        return style_.apostrophe;
    return style_.singleClose;
}

std::optional<Decision::Output> QuotePlacement::pairingRewrite(int rewritable) const {
    if (opens() || isInsideWord())
        return std::nullopt;
    const SegmentedText& chars = text_.characters();
    const TextSlice line = text_.currentLine();
    const size_t n = line.size();
    const size_t reach = static_cast<size_t>(std::clamp(rewritable, 0, rewriteReach));
    constexpr size_t none = SIZE_MAX;
    size_t candidate = none;
    for (size_t i = n > reach ? n - reach : 0; i < n; ++i) {
        const size_t k = line.from + i;
        const std::string_view c = chars.character(k);
        if (c == style_.apostrophe && (i == 0 || opensAfter(chars.character(k - 1))))
            candidate = i;
        else if (c == "\u201A" || c == "\u2018")
            candidate = none;
    }
    if (candidate == none)
        return std::nullopt;
    std::string insert(style_.singleOpen);
    insert += chars.slice(line.from + candidate + 1, line.to);
    insert += style_.singleClose;
    return Decision::Output::rewrite(static_cast<int>(n - candidate), std::move(insert));
}

} // namespace tavelle
