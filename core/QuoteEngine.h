#pragma once

#include "core/AppContext.h"
#include "core/CodeCheckTuning.h"
#include "core/Decision.h"
#include "core/QuoteStyles.h"

#include <string_view>

namespace tavelle {

// Turns a typed quote key, the text before the cursor and its context into a decision.
// Pure: the same inputs always give the same decision.
class QuoteEngine {
public:
    explicit QuoteEngine(CodeCheckTuning tuning = CodeCheckTuning::standard(),
                         QuoteStyles styles = QuoteStyles::standard())
        : tuning_(std::move(tuning)), styles_(std::move(styles)) {}

    const CodeCheckTuning& tuning() const { return tuning_; }
    // Each language's quotes for this user.
    const QuoteStyles& styles() const { return styles_; }
    void setStyles(QuoteStyles styles) { styles_ = std::move(styles); }

    Decision decide(std::string_view typed, std::string_view before,
                    const AppContext& context) const;
    // For callers that already hold the segmented text.
    Decision decide(std::string_view typed, const TextBeforeCursor& text,
                    const AppContext& context) const;

private:
    CodeCheckTuning tuning_;
    QuoteStyles styles_;
};

} // namespace tavelle
