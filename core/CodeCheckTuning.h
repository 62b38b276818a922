/*
 * Holds the numbers of the code check together with the two steps that use them, first
 * codeSignals, then isCode on its result.
 */
#pragma once

#include "core/AppContext.h"
#include "core/CodeSignal.h"
#include "core/TextBeforeCursor.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavelle {

// Weights and limits of the code check.
struct CodeCheckTuning {
    std::map<CodeSignal, int> weights;
    // Zero is reached even by an empty signal list, so a tuning filled in by hand must set this.
    int threshold = 0;
    int densityMinimum = 0;
    double uncertainLanguageConfidence = 0;
    // Compared with the whole last character before the cursor, so an entry of several characters
    // would not match.
    std::set<std::string, std::less<>> codePunctuation;

    static const CodeCheckTuning& standard();

    std::vector<CodeSignal> codeSignals(const TextBeforeCursor& text,
                                        const AppContext& context) const;
    bool isCode(const std::vector<CodeSignal>& signals) const;

    bool operator==(const CodeCheckTuning&) const = default;
};

} // namespace tavelle
