#pragma once

#include "core/LanguageResolver.h"
#include "core/QuoteEngine.h"
#include "core/TypedBuffer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle::cli {

// The reference for convert: the decision path called directly (typed buffer, text choice,
// resolver, engine) on a field whose accessible text always agrees with what was typed. The
// real convert drives the key tap and decider; both must give the same text.
class DirectRetyper {
public:
    // With a fixed language the detection is skipped; otherwise the resolver decides.
    DirectRetyper(std::optional<QuoteLanguage> fixedLanguage, LanguageResolver* resolver,
                 LanguageInputs inputs);

    std::string retype(std::string_view text);

private:
    static constexpr size_t fieldWindow = 300;

    void typeQuote(std::string_view quote);
    void append(std::string_view character);
    void deleteLast(size_t count);
    std::string_view textBeforeCursor() const;

    std::optional<QuoteLanguage> fixedLanguage_;
    LanguageResolver* resolver_;
    LanguageInputs inputs_;
    QuoteEngine engine_;
    TypedBuffer buffer_;
    std::string field_;
    std::vector<uint32_t> fieldCharacters_; // byte length of each character
};

} // namespace tavelle::cli
