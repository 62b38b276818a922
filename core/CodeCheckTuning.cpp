/*
 * Judges whether the cursor is in code by collecting signs and weighing them. codeSignals turns
 * the text and the context into a list of signs, and isCode adds up their weights and compares the
 * sum with the threshold. Both read their limits from the same tuning, so a list should be judged
 * by the tuning that produced it.
 */
#include "core/CodeCheckTuning.h"

namespace tavelle {

const CodeCheckTuning& CodeCheckTuning::standard() {
    // Built on the first call and shared from then on. A sign of weight 2 reaches the threshold
    // alone, one of weight 1 needs company: "=" before the cursor gives 1 and is not code, but
    // with a language confidence of 0.2 the sum is 2 and it is.
    static const CodeCheckTuning tuning{
        .weights = {{CodeSignal::terminal, 2},
                    {CodeSignal::codeFence, 2},
                    {CodeSignal::inlineCode, 2},
                    {CodeSignal::url, 2},
                    {CodeSignal::searchField, 2},
                    {CodeSignal::codePunctuationBefore, 1},
                    {CodeSignal::codeDensity, 1},
                    {CodeSignal::uncertainLanguage, 1}},
        .threshold = 2,
        .densityMinimum = 3,
        .uncertainLanguageConfidence = 0.3,
        .codePunctuation = {"=", "(", "[", "{", ",", ":"},
    };
    return tuning;
}

std::vector<CodeSignal> CodeCheckTuning::codeSignals(const TextBeforeCursor& text,
                                                     const AppContext& context) const {
    std::vector<CodeSignal> signals;
    auto check = [&](CodeSignal signal, bool present) {
        if (present)
            signals.push_back(signal);
    };
    // The checks run in the order of the CodeSignal enumerators, which the signal list has to
    // keep.
    check(CodeSignal::terminal, context.isTerminal);
    check(CodeSignal::codeFence, text.isInCodeFence());
    check(CodeSignal::inlineCode, text.isInInlineCode());
    check(CodeSignal::url, context.isURLField || text.isInURL());
    check(CodeSignal::searchField, context.isSearchField);
    const auto last = text.lastCharacter();
    check(CodeSignal::codePunctuationBefore, last && codePunctuation.contains(*last));
    check(CodeSignal::codeDensity, text.densityScore() >= densityMinimum);
    // An absent confidence is no sign. The limit itself does not count here (0.3 is certain
    // enough), whereas a density equal to its minimum does.
    check(CodeSignal::uncertainLanguage,
          context.languageConfidence && *context.languageConfidence < uncertainLanguageConfidence);
    return signals;
}

bool CodeCheckTuning::isCode(const std::vector<CodeSignal>& signals) const {
    int sum = 0;
    for (CodeSignal signal : signals) {
        auto weight = weights.find(signal);
        // A sign without a weight adds nothing, so a tuning may leave some out.
        sum += weight == weights.end() ? 0 : weight->second;
    }
    return sum >= threshold;
}

} // namespace tavelle
