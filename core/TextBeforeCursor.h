#pragma once

#include "core/QuoteLanguage.h"
#include "core/QuoteStyle.h"
#include "core/QuoteStyles.h"
#include "core/Unicode.h"

#include <optional>
#include <string_view>

namespace tavelle {

// A run of characters [from, to) of a segmented text.
struct TextSlice {
    const SegmentedText* text = nullptr;
    size_t from = 0;
    size_t to = 0;

    size_t size() const { return to - from; }
    bool empty() const { return to == from; }
    std::string_view utf8() const { return text ? text->slice(from, to) : std::string_view(); }
    size_t letters() const;
};

// The text before the cursor, segmented once; every query is a walk over its characters.
class TextBeforeCursor {
public:
    static constexpr size_t paragraphLimit = 300;

    explicit TextBeforeCursor(std::string_view text);

    const SegmentedText& characters() const { return text_; }
    std::string_view text() const { return text_.utf8(); }

    TextSlice paragraph() const { return {&text_, paragraphStart_, text_.size()}; }
    TextSlice sentence() const;
    TextSlice lastWords(size_t count) const;
    TextSlice currentLine() const;
    TextSlice currentWord() const;
    std::optional<std::string_view> lastCharacter() const;

    // The text with every single quoted term (one word, a name, an option between two double
    // marks, or after an opening mark at the end) blanked to spaces: terms are quoted alike
    // in every language, so the language of the words around them is the writer's.
    TextBeforeCursor withoutQuotedTerms() const;

    bool isInCodeFence() const;
    bool isInInlineCode() const;
    bool isInURL() const;
    int densityScore() const;

    // A curly quote still open at the end of the text: where it stands and whose it is. The
    // marks looked for are those of the styles' languages and of `preferred`, the language
    // chosen for the key, which also owns an opening its style shares with another language.
    struct OpenQuote {
        size_t index;
        QuoteLanguage language;
        bool operator==(const OpenQuote&) const = default;
    };
    std::optional<OpenQuote>
    openDoubleQuote(const QuoteStyles& styles = QuoteStyles::standard(),
                    std::optional<QuoteLanguage> preferred = std::nullopt) const;
    std::optional<OpenQuote>
    openSingleQuote(const QuoteStyles& styles = QuoteStyles::standard(),
                    std::optional<QuoteLanguage> preferred = std::nullopt) const;
    std::optional<QuoteLanguage>
    openDoubleQuoteLanguage(const QuoteStyles& styles = QuoteStyles::standard(),
                            std::optional<QuoteLanguage> preferred = std::nullopt) const;
    std::optional<QuoteLanguage>
    openSingleQuoteLanguage(const QuoteStyles& styles = QuoteStyles::standard(),
                            std::optional<QuoteLanguage> preferred = std::nullopt) const;
    // The mark that opened the double quote still open, whatever its language.
    std::optional<std::string_view>
    openDoubleMark(const QuoteStyles& styles = QuoteStyles::standard(),
                   std::optional<QuoteLanguage> preferred = std::nullopt) const;
    // That mark and where it stands.
    struct OpenMark {
        size_t index;
        std::string_view mark;
    };
    std::optional<OpenMark>
    openDoubleMarkAt(const QuoteStyles& styles = QuoteStyles::standard(),
                     std::optional<QuoteLanguage> preferred = std::nullopt) const {
        return openMark(true, styles, preferred);
    }
    bool hasOpenSingleQuote(const QuoteStyle& style) const;

private:
    bool isBetweenLetters(size_t index, size_t from) const;
    std::optional<OpenMark> openMark(bool isDouble, const QuoteStyles& styles,
                                     std::optional<QuoteLanguage> preferred) const;

    SegmentedText text_;
    size_t paragraphStart_ = 0;
};

} // namespace tavelle
