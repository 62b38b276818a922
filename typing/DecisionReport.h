#pragma once

#include "core/CodeSignal.h"
#include "core/Decision.h"
#include "core/QuoteLanguage.h"
#include "core/TextChoice.h"
#include "typing/FieldFacts.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// The record of one decision: names, codes and counts, never typed text.
struct DecisionReport {
    std::string appName;
    std::optional<std::string> desktopID;
    std::optional<std::string> fieldRole;
    Decision::Rule rule = Decision::Rule::notAQuote;
    std::optional<QuoteLanguage> language;
    std::string languageSource; // "openingQuote" or the resolver's source
    std::optional<double> confidence;
    std::vector<CodeSignal> codeSignals;
    TextSource textSource = TextSource::typed;
    int64_t characters = 0; // of the chosen text
    std::optional<FieldFacts> field;
    // Set when the closing quote also rewrote its pair's opening quote, which had this
    // language, into the language recognised with the quoted words.
    std::optional<QuoteLanguage> openingRewrittenFrom;
    bool operator==(const DecisionReport&) const = default;
};

} // namespace tavelle
