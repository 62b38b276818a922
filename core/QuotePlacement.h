#pragma once

#include "core/Decision.h"
#include "core/QuoteStyle.h"
#include "core/TextBeforeCursor.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavelle {

// Where a quote of one style opens or closes, and when a single quote is an apostrophe.
class QuotePlacement {
public:
    // After one of these a quote opens.
    static bool isInOpeningSet(std::string_view character);
    // How far back the pairing rewrite looks, at most.
    static constexpr int rewriteReach = 80;

    // `styles` tells which marks the text may hold, `language` whose style this is.
    QuotePlacement(const QuoteStyle& style, const TextBeforeCursor& text,
                   std::optional<std::string_view> after,
                   const QuoteStyles& styles = QuoteStyles::standard(),
                   std::optional<QuoteLanguage> language = std::nullopt);

    bool opens() const;
    // Where a double quote opens: as opens(), and after a colon or an equals sign glued to a
    // word, the hyphen of a compound (Linux-„Kernel“) or an elided article (l’«adresse») while
    // no double quote of the style is open; not after a slash that ends a path (“docs/”) or
    // inside a quote that holds only marks („(“) while one is.
    bool opensDouble() const;
    // The style's apostrophe or single close, never its single open.
    std::string_view singleQuote() const;
    std::optional<Decision::Output> pairingRewrite(int rewritable) const;

private:
    bool opensAfter(std::string_view character) const;
    bool slashEndsToken() const;
    bool isInsideWord() const;
    bool lastIsLetter() const;

    bool styleQuoteIsOpen() const;
    bool quotesOnlyMarks() const;
    bool onlyMarksFrom(size_t from) const;

    const QuoteStyle& style_;
    const TextBeforeCursor& text_;
    std::optional<std::string_view> after_;
    const QuoteStyles& styles_;
    std::optional<QuoteLanguage> language_;
};

} // namespace tavelle
