#include "core/LanguageDetector.h"

namespace tavelle {

namespace {
constexpr size_t hypothesesAsked = 10;
}

LanguageDetector::LanguageDetector(std::unique_ptr<LanguageRecognizer> recognizer)
    : recognizer_(std::move(recognizer)) {}

LanguageGuess LanguageDetector::guess(std::string_view text,
                                      std::span<const QuoteLanguage> candidates) {
    const SegmentedText segmented(text);
    return guess(segmented.utf8(), TextSlice{&segmented, 0, segmented.size()}.letters(),
                 candidates);
}

LanguageGuess LanguageDetector::guess(const TextSlice& text,
                                      std::span<const QuoteLanguage> candidates) {
    return guess(text.utf8(), text.letters(), candidates);
}

LanguageGuess LanguageDetector::guess(std::string_view utf8, size_t letters,
                                      std::span<const QuoteLanguage> candidates) {
    LanguageGuess result;
    result.letters = letters;
    if (!recognizer_)
        return result;
    recognizer_->reset();
    recognizer_->processString(utf8);
    const auto hypotheses = recognizer_->languageHypotheses(hypothesesAsked);
    auto probability = [&](QuoteLanguage language) {
        auto found = hypotheses.find(std::string(rawValue(language)));
        return found == hypotheses.end() ? 0.0 : found->second;
    };
    // English wins a tie when it is a candidate, else the first candidate does.
    bool chosen = false;
    for (QuoteLanguage language : candidates) {
        const double p = probability(language);
        if (!chosen || p > result.confidence ||
            (p == result.confidence && language == QuoteLanguage::english)) {
            result.language = language;
            result.confidence = p;
            chosen = true;
        }
    }
    return result;
}

} // namespace tavelle
