#pragma once

#include "core/AppContext.h"
#include "core/CodeCheckTuning.h"
#include "core/Decision.h"

#include <string_view>

namespace tavelle {

// Turns a typed quote key, the text before the cursor and its context into a decision.
// Pure: the same inputs always give the same decision.
class QuoteEngine {
public:
    explicit QuoteEngine(CodeCheckTuning tuning = CodeCheckTuning::standard())
        : tuning_(std::move(tuning)) {}

    const CodeCheckTuning& tuning() const { return tuning_; }

    Decision decide(std::string_view typed, std::string_view before,
                    const AppContext& context) const;
    // For callers that already hold the segmented text.
    Decision decide(std::string_view typed, const TextBeforeCursor& text,
                    const AppContext& context) const;

private:
    CodeCheckTuning tuning_;
};

} // namespace tavelle
