#include "core/QuotePlacement.h"

#include <algorithm>

namespace tavelle {

namespace {

// Words written with an apostrophe for left-out letters at their start ('n', 'em, 'nen).
constexpr std::string_view elidedWords[] = {"n",   "em",   "til",  "cause", "cos",   "cuz",
                                            "tis", "twas", "bout", "nuff",  "tween", "neath",
                                            "ne",  "nen",  "nem",  "ner"};

bool isElidedWord(std::string_view word) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::any_of(elidedWords, [&](std::string_view elided) {
        return std::ranges::equal(word, elided, {}, lower);
    });
}

// Does the apostrophe at `index` stand for left-out letters or digits ('80s, '70ern, 'n')
// rather than open a quote? `end` is where the text ends; `quoting` tells that the line
// already holds a curly single quote. Closed within the same token, two digits alone are a
// quoted number ('42', '10:'), and so is an elided word in a line that quotes with single
// quotes ('y' or 'n').
bool startsElision(const SegmentedText& chars, size_t index, size_t end, bool quoting) {
    const size_t from = index + 1;
    size_t to = from;
    while (to < end && (chars.isLetter(to) || chars.isNumber(to)))
        ++to;
    size_t digits = 0;
    while (from + digits < to && chars.isNumber(from + digits))
        ++digits;
    bool closesToken = true;
    for (size_t i = to; i < end && closesToken; ++i)
        closesToken = !chars.isWhitespace(i);
    if (digits == 2)
        return from + digits < to || !closesToken;
    if (from == to || digits > 0 || !isElidedWord(chars.slice(from, to)))
        return false;
    return !(closesToken && quoting);
}

} // namespace

bool QuotePlacement::isInOpeningSet(std::string_view c) {
    return c == "(" || c == "[" || c == "{" || c == "\u2013" || c == "\u2014" || c == "/";
}

QuotePlacement::QuotePlacement(const QuoteStyle& style, const TextBeforeCursor& text,
                               std::optional<std::string_view> after, const QuoteStyles& styles,
                               std::optional<QuoteLanguage> language)
    : style_(style), text_(text), after_(after), styles_(styles), language_(language) {}

// Is a double quote open that this style's opening mark opened?
bool QuotePlacement::styleQuoteIsOpen() const {
    return text_.openDoubleMark(styles_, language_) == style_.doubleOpen;
}

bool QuotePlacement::opensAfter(std::string_view c) const {
    return (unicode::isWhitespace(unicode::firstScalar(c))) || isInOpeningSet(c) ||
           c == style_.doubleOpen || c == style_.singleOpen;
}

// A slash glued to what stands before it ends a path or a token (src/main/), rather than
// open a new one as "and/" or a word that starts with a slash.
bool QuotePlacement::slashEndsToken() const {
    const SegmentedText& chars = text_.characters();
    const size_t n = chars.size();
    return n >= 2 && chars.is(n - 1, '/') && !chars.isWhitespace(n - 2);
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

// From `from` to the cursor the text holds marks only, the last an opening bracket or a
// slash: a quote opened right before them quotes those marks („(“, «\{{», ‘(’), and a quote
// typed here closes it rather than open another.
bool QuotePlacement::onlyMarksFrom(size_t from) const {
    const SegmentedText& chars = text_.characters();
    const size_t n = chars.size();
    if (from >= n || !isInOpeningSet(chars.character(n - 1)))
        return false;
    for (size_t i = from; i < n; ++i)
        if (chars.isWhitespace(i) || chars.isLetter(i) || chars.isNumber(i))
            return false;
    return true;
}

bool QuotePlacement::quotesOnlyMarks() const {
    const auto open = text_.openDoubleMarkAt(styles_, language_);
    if (!open || open->mark != style_.doubleOpen)
        return false;
    const SegmentedText& chars = text_.characters();
    size_t from = open->index + 1;
    if (from < chars.size() && !style_.innerSpace.empty() &&
        chars.character(from) == style_.innerSpace)
        ++from;
    return onlyMarksFrom(from);
}

bool QuotePlacement::opensDouble() const {
    if (opens())
        return !styleQuoteIsOpen() || !(slashEndsToken() || quotesOnlyMarks());
    const SegmentedText& chars = text_.characters();
    const size_t n = chars.size();
    if (n < 2 || !chars.isLetter(n - 2))
        return false;
    // A colon glued to a word in prose (He said:"Hello"), an option's equals sign
    // (--color=«auto»), the hyphen of a compound (Linux-„Kernel“, system-“trust”) and an
    // elided article (l’«adresse») open, unless a quote of the style is open and ends there.
    // English keeps closing after a hyphen and an apostrophe, as it always has.
    const bool english = language_ ? *language_ == QuoteLanguage::english
                                   : style_.doubleOpen == QuoteStyle::english.doubleOpen;
    const std::string_view last = chars.character(n - 1);
    const bool glued =
        last == ":" || last == "=" || (!english && (last == "-" || last == style_.apostrophe));
    return glued && !styleQuoteIsOpen();
}

std::string_view QuotePlacement::singleQuote() const {
    if (isInsideWord())
        return style_.apostrophe;
    // After the slash that ends a path an open quote closes (‚docs/‘).
    if (opens() && !(slashEndsToken() && text_.hasOpenSingleQuote(style_)))
        return style_.apostrophe;
    if (text_.hasOpenSingleQuote(style_))
        return style_.singleClose;
    const SegmentedText& chars = text_.characters();
    if (!chars.empty() && (chars.isLetter(chars.size() - 1) || chars.isNumber(chars.size() - 1)))
        return style_.apostrophe;
    return style_.singleClose;
}

std::optional<Decision::Output> QuotePlacement::pairingRewrite(int rewritable) const {
    // Where the apostrophe is the opening mark too (Swedish ’…’) there is nothing to rewrite.
    if (style_.singleOpen == style_.apostrophe)
        return std::nullopt;
    // After the slash that ends a path the quote before the path closes (‘src/main/’), and
    // after a bracket one that holds marks only (‘(’).
    const bool opensHere = opens() && !slashEndsToken();
    const SegmentedText& chars = text_.characters();
    if ((opensHere && (chars.empty() || !isInOpeningSet(chars.character(chars.size() - 1)))) ||
        isInsideWord())
        return std::nullopt;
    const TextSlice line = text_.currentLine();
    const size_t n = line.size();
    const size_t reach = static_cast<size_t>(std::clamp(rewritable, 0, rewriteReach));
    constexpr size_t none = SIZE_MAX;
    size_t candidate = none;
    bool quoting = false;
    for (size_t i = n > reach ? n - reach : 0; i < n; ++i) {
        const size_t k = line.from + i;
        const std::string_view c = chars.character(k);
        if (c == style_.apostrophe && (i == 0 || opensAfter(chars.character(k - 1)))) {
            // An elision ('80s, 'n') opens nothing, and a quote opened before it stays open.
            if (!startsElision(chars, k, line.to, quoting))
                candidate = i;
        } else if (c == "\u201A" || c == "\u2018" || c == style_.singleOpen) {
            candidate = none;
            quoting = true;
        }
    }
    if (candidate == none || (opensHere && !onlyMarksFrom(line.from + candidate + 1)))
        return std::nullopt;
    std::string insert(style_.singleOpen);
    insert += chars.slice(line.from + candidate + 1, line.to);
    insert += style_.singleClose;
    return Decision::Output::rewrite(static_cast<int>(n - candidate), std::move(insert));
}

} // namespace tavelle
