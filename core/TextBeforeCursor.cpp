/*
 * Answers questions about the text before the cursor: where its sentence, line or word begins,
 * whether it sits in code or a URL, and which quote is still open. The constructor segments the
 * text once and fixes where the paragraph starts. Sentence, density and quote queries stay within
 * that paragraph, while line, word and code fence queries can reach back further. Indexes count
 * segmented characters, not bytes. Slices point at the segmented text held here, so they must not
 * outlive the object that made them.
 */
#include "core/TextBeforeCursor.h"

namespace tavelle {

namespace {
constexpr int32_t lineFeed = 0x0A;
constexpr int32_t backtick = 0x60;
} // namespace

size_t TextSlice::letters() const {
    size_t count = 0;
    for (size_t i = from; i < to; ++i)
        count += text->isLetter(i) ? 1 : 0;
    return count;
}

TextBeforeCursor::TextBeforeCursor(std::string_view text) : text_(text) {
    // The last blank line, with line-feed pairs matched left to right without overlap.
    const size_t n = text_.size();
    size_t start = 0;
    // Comparing i + 1 with n keeps empty text from wrapping around. In "a\n\n\nb" the pair at 1
    // sets start to 3, so the third line feed opens the paragraph.
    for (size_t i = 0; i + 1 < n;) {
        if (text_.is(i, lineFeed) && text_.is(i + 1, lineFeed)) {
            start = i + 2;
            i += 2;
        } else {
            ++i;
        }
    }
    // start is at most n, so the subtraction can't wrap. With 500 characters and no blank line the
    // paragraph starts at 200.
    if (n - start > paragraphLimit)
        start = n - paragraphLimit;
    paragraphStart_ = start;
}

// Walks back to the nearest end mark or line break and starts just after it, so a leading space
// stays: "Hi. Yes" gives " Yes", from 3 to 7. Text that ends in a full stop gives an empty slice.
TextSlice TextBeforeCursor::sentence() const {
    size_t start = paragraphStart_;
    for (size_t i = text_.size(); i > paragraphStart_; --i) {
        const size_t k = i - 1;
        if (text_.is(k, '.') || text_.is(k, '!') || text_.is(k, '?') || text_.isLineBreak(k)) {
            start = i;
            break;
        }
    }
    return {&text_, start, text_.size()};
}

TextSlice TextBeforeCursor::lastWords(size_t count) const {
    const TextSlice within = sentence();
    size_t words = 0;
    size_t start = within.to;
    for (size_t i = within.to; i > within.from && words < count; --i) {
        const size_t k = i - 1;
        if (text_.isWhitespace(k))
            continue;
        // A word is counted at its first character. The sentence start is tested first, so k - 1
        // never falls before it. In "one two three" a count of 2 stops with start at 4; whitespace
        // after the last word stays in the slice.
        if (k == within.from || text_.isWhitespace(k - 1)) {
            ++words;
            start = k;
        }
    }
    return {&text_, words == 0 ? within.to : start, within.to};
}

TextSlice TextBeforeCursor::currentLine() const {
    size_t start = 0;
    for (size_t i = text_.size(); i > 0; --i)
        if (text_.isLineBreak(i - 1)) {
            start = i;
            break;
        }
    return {&text_, start, text_.size()};
}

TextSlice TextBeforeCursor::currentWord() const {
    size_t start = 0;
    for (size_t i = text_.size(); i > 0; --i)
        if (text_.isWhitespace(i - 1)) {
            start = i;
            break;
        }
    return {&text_, start, text_.size()};
}

std::optional<std::string_view> TextBeforeCursor::lastCharacter() const {
    if (text_.empty())
        return std::nullopt;
    return text_.character(text_.size() - 1);
}

namespace {

bool isDoubleMark(const SegmentedText& text, size_t index) {
    for (int32_t mark : {0x201E, 0x201C, 0x201D, 0x00AB, 0x00BB})
        if (text.is(index, mark))
            return true;
    return false;
}

// The no-break spaces French sets inside its marks.
bool isInnerSpace(const SegmentedText& text, size_t index) {
    return index < text.size() && (text.is(index, 0x202F) || text.is(index, 0x00A0));
}

} // namespace

// Copies the text in pieces, putting spaces for a term's characters and leaving its marks. In "say
// „foo“ now" the mark is at 4, the term runs from 5 to 8, three spaces are written and the walk
// goes on after the closing mark.
TextBeforeCursor TextBeforeCursor::withoutQuotedTerms() const {
    WipedString blanked;
    size_t copied = 0; // characters of text_ already in `blanked`
    const size_t n = text_.size();
    for (size_t open = 0; open < n; ++open) {
        if (!isDoubleMark(text_, open))
            continue;
        const size_t from = open + 1 + (isInnerSpace(text_, open + 1) ? 1 : 0);
        size_t end = from;
        bool letters = false;
        // An ordinary space ends the scan before a mark is reached, so a quote of several words
        // fails the test below and stays as it is.
        while (end < n && !isDoubleMark(text_, end) && !text_.isWhitespace(end)) {
            letters = letters || text_.isLetter(end);
            ++end;
        }
        size_t close = end + (isInnerSpace(text_, end) ? 1 : 0);
        // A term still open at the end counts as one: the key may be about to close it.
        const bool closed = close < n && isDoubleMark(text_, close);
        if (!letters || !(closed || close == n))
            continue;
        blanked += text_.slice(copied, from);
        blanked.append(end - from, ' ');
        copied = end;
        open = close; // a closing mark opens no term
    }
    // A blanked term sets copied to at least 2, so 0 means nothing was replaced.
    if (copied == 0)
        return *this;
    blanked += text_.slice(copied, n);
    TextBeforeCursor result(blanked);
    wipeString(blanked);
    return result;
}

bool TextBeforeCursor::isInCodeFence() const {
    // A fence line starts, after spaces and tabs, with three backticks.
    int fenceLines = 0;
    // True while the line can still prove to be a fence. It drops at the third backtick, so a run
    // of four counts once.
    bool leading = true;
    int backticks = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
        if (text_.is(i, lineFeed)) {
            leading = true;
            backticks = 0;
            continue;
        }
        if (!leading)
            continue;
        if (backticks == 0 && (text_.is(i, ' ') || text_.is(i, '\t')))
            continue;
        if (text_.is(i, backtick) && ++backticks == 3) {
            ++fenceLines;
            leading = false;
        } else if (!text_.is(i, backtick)) {
            leading = false;
        }
    }
    // An odd number means the last fence is still open. The whole text is walked, because a blank
    // line inside the code would move the paragraph start past the opening fence.
    return fenceLines % 2 == 1;
}

bool TextBeforeCursor::isInInlineCode() const {
    const TextSlice line = currentLine();
    size_t backticks = 0;
    for (size_t i = line.from; i < line.to; ++i)
        backticks += text_.is(i, backtick) ? 1 : 0;
    // An odd count leaves one backtick unpaired: "a `b" has 1 and is in code, "a `b` c" has 2 and
    // isn't.
    return backticks % 2 == 1;
}

bool TextBeforeCursor::isInURL() const {
    const TextSlice word = currentWord();
    auto at = [&](size_t k, char c) { return k < word.to && text_.is(k, c); };
    for (size_t i = word.from; i + 2 < word.to; ++i)
        if (at(i, ':') && at(i + 1, '/') && at(i + 2, '/'))
            return true;
    auto isW = [&](size_t k) { return at(k, 'w') || at(k, 'W'); };
    const size_t f = word.from;
    if (isW(f) && isW(f + 1) && isW(f + 2) && at(f + 3, '.'))
        return true;

    // A host name with a dot and a last label of two or more ASCII letters, then "/":
    // the same as ^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}/ without a regex engine
    // on the key path.
    size_t labels = 0, labelLength = 0;
    bool labelAllLetters = true;
    for (size_t i = word.from; i < word.to; ++i) {
        const auto& c = text_[i];
        const bool single = c.end - c.begin == 1;
        const int32_t s = c.first;
        const bool letter = single && ((s | 0x20) >= 'a' && (s | 0x20) <= 'z');
        const bool hostChar = single && (letter || (s >= '0' && s <= '9') || s == '-');
        if (hostChar) {
            ++labelLength;
            labelAllLetters = labelAllLetters && letter;
        } else if (single && s == '.') {
            if (labelLength == 0)
                return false;
            ++labels;
            labelLength = 0;
            labelAllLetters = true;
        } else if (single && s == '/') {
            // The first slash decides. "example.com/" arrives with labels 1 and a last label of 3
            // letters, so it passes; "a.b/" fails on length and "10.25/" on letters.
            return labels >= 1 && labelLength >= 2 && labelAllLetters;
        } else {
            return false;
        }
    }
    return false;
}

// For "x {\n\ty;" the brace, the indented second line and the semicolon give 3.
int TextBeforeCursor::densityScore() const {
    // One walk: braces and semicolons, "=>" and "::" without overlap, and indented lines
    // other than the paragraph's first non-empty one.
    const size_t from = paragraphStart_, to = text_.size();
    int score = 0;
    bool pairEndsHere = false; // the previous character closed a counted pair
    bool lineStart = true, seenFirstLine = false;
    for (size_t i = from; i < to; ++i) {
        const int32_t c = text_.is(i, text_[i].first) ? text_[i].first : -1;
        if (c == lineFeed) {
            lineStart = true;
            pairEndsHere = false;
            continue;
        }
        if (lineStart) {
            lineStart = false;
            if (seenFirstLine) {
                bool fourSpaces = i + 4 <= to;
                for (size_t k = i; fourSpaces && k < i + 4; ++k)
                    fourSpaces = text_.is(k, ' ');
                if (c == '\t' || fourSpaces)
                    ++score;
            }
            seenFirstLine = true;
        }
        if (c == '{' || c == '}' || c == ';')
            ++score;
        // A character that closed a pair can't begin the next one: ":::" scores 1 and "::::"
        // scores 2.
        if (!pairEndsHere && i > from &&
            ((c == '>' && text_.is(i - 1, '=')) || (c == ':' && text_.is(i - 1, ':')))) {
            ++score;
            pairEndsHere = true;
        } else {
            pairEndsHere = false;
        }
    }
    return score;
}

// False for a mark at either end of the range, so the apostrophe in "don’" isn't part of the word
// until the next letter is typed.
bool TextBeforeCursor::isBetweenLetters(size_t index, size_t from) const {
    return index > from && index + 1 < text_.size() && text_.isLetter(index - 1) &&
           text_.isLetter(index + 1);
}

// One walk over the paragraph: a mark that closes the open quote in a style that opened it
// so ends it; an opening mark opens; any other closing mark ends the open quote. The
// apostrophe ends none: between letters it belongs to the word, and elsewhere only a style
// whose opening it closes ends at it.
std::optional<TextBeforeCursor::OpenMark>
TextBeforeCursor::openMark(bool isDouble, const QuoteStyles& styles,
                           std::optional<QuoteLanguage> preferred) const {
    const std::vector<QuoteLanguage>& languages = styles.languages();
    const size_t count = languages.size() + (preferred ? 1 : 0);
    auto styleAt = [&](size_t k) -> const QuoteStyle& {
        return styles.of(k < languages.size() ? languages[k] : *preferred);
    };
    auto openOf = [&](const QuoteStyle& s) { return isDouble ? s.doubleOpen : s.singleOpen; };
    auto closeOf = [&](const QuoteStyle& s) { return isDouble ? s.doubleClose : s.singleClose; };

    // Holds one open mark, not a stack: an opening inside an open quote replaces it.
    std::optional<OpenMark> state;
    for (size_t i = paragraphStart_; i < text_.size(); ++i) {
        const std::string_view c = text_.character(i);
        // Every mark is one character of two or three bytes.
        if (c.size() < 2 || c.size() > 3)
            continue;
        const bool apostrophe = c == "\u2019";
        if (!isDouble && apostrophe && isBetweenLetters(i, paragraphStart_))
            continue;
        bool closes = false, opens = false, closesAny = false;
        for (size_t k = 0; k < count; ++k) {
            const QuoteStyle& style = styleAt(k);
            if (closeOf(style) == c) {
                closesAny = true;
                closes = closes || (state && openOf(style) == state->mark);
            }
            opens = opens || openOf(style) == c;
        }
        // Closing is tested before opening because one mark can do both. With German and English,
        // “ after „ ends the German quote, while “ with nothing open starts an English one. The
        // English close ” after „ is not its partner but still ends it through closesAny; ’ after
        // ‚ doesn't.
        if (closes)
            state.reset();
        else if (opens)
            state = OpenMark{i, c};
        else if (closesAny && !apostrophe)
            state.reset();
    }
    return state;
}

std::optional<std::string_view>
TextBeforeCursor::openDoubleMark(const QuoteStyles& styles,
                                 std::optional<QuoteLanguage> preferred) const {
    const auto open = openMark(true, styles, preferred);
    return open ? std::optional(open->mark) : std::nullopt;
}

std::optional<TextBeforeCursor::OpenQuote>
TextBeforeCursor::openDoubleQuote(const QuoteStyles& styles,
                                  std::optional<QuoteLanguage> preferred) const {
    const auto open = openMark(true, styles, preferred);
    if (!open)
        return std::nullopt;
    // openedBy searches the same languages as openMark, so the mark finds an owner. A shared
    // opening goes to preferred first, then to the earliest of the user's languages.
    const auto language = styles.openedBy(open->mark, true, preferred);
    return language ? std::optional(OpenQuote{open->index, *language}) : std::nullopt;
}

std::optional<TextBeforeCursor::OpenQuote>
TextBeforeCursor::openSingleQuote(const QuoteStyles& styles,
                                  std::optional<QuoteLanguage> preferred) const {
    const auto open = openMark(false, styles, preferred);
    if (!open)
        return std::nullopt;
    const auto language = styles.openedBy(open->mark, false, preferred);
    return language ? std::optional(OpenQuote{open->index, *language}) : std::nullopt;
}

std::optional<QuoteLanguage>
TextBeforeCursor::openDoubleQuoteLanguage(const QuoteStyles& styles,
                                          std::optional<QuoteLanguage> preferred) const {
    const auto open = openDoubleQuote(styles, preferred);
    return open ? std::optional(open->language) : std::nullopt;
}

std::optional<QuoteLanguage>
TextBeforeCursor::openSingleQuoteLanguage(const QuoteStyles& styles,
                                          std::optional<QuoteLanguage> preferred) const {
    const auto open = openSingleQuote(styles, preferred);
    return open ? std::optional(open->language) : std::nullopt;
}

// Follows a single style, unlike openMark, so other languages' marks don't interfere. In English
// "‘don’t" stays open, since its ’ lies between letters, but a ’ at the end of a word counts as
// the close.
bool TextBeforeCursor::hasOpenSingleQuote(const QuoteStyle& style) const {
    bool open = false;
    const bool closeIsApostrophe = style.singleClose == style.apostrophe;
    const bool alike = style.singleOpen == style.singleClose;
    for (size_t i = paragraphStart_; i < text_.size(); ++i) {
        const std::string_view c = text_.character(i);
        // Marks that open and close alike (Swedish ’…’) take turns.
        if (alike && c == style.singleOpen) {
            if (!(closeIsApostrophe && isBetweenLetters(i, paragraphStart_)))
                open = !open;
        } else if (c == style.singleOpen)
            open = true;
        else if (c == style.singleClose &&
                 !(closeIsApostrophe && isBetweenLetters(i, paragraphStart_)))
            open = false;
    }
    return open;
}

} // namespace tavelle
