/*
 * Decides between German and English by asking a general recognizer for its hypotheses and
 * comparing only those two. Both public forms of guess end in the private one, which also passes
 * on the letter count so that the caller can judge how much text the guess rests on.
 */
#include "core/LanguageDetector.h"

namespace tavelle {

namespace {
// A language the recognizer ranks below this many hypotheses counts as probability 0.
constexpr size_t hypothesesAsked = 10;
}

LanguageDetector::LanguageDetector(std::unique_ptr<LanguageRecognizer> recognizer)
    : recognizer_(std::move(recognizer)) {}

LanguageGuess LanguageDetector::guess(std::string_view text) {
    const SegmentedText segmented(text);
    return guess(segmented.utf8(), TextSlice{&segmented, 0, segmented.size()}.letters());
}

LanguageGuess LanguageDetector::guess(const TextSlice& text) {
    return guess(text.utf8(), text.letters());
}

LanguageGuess LanguageDetector::guess(std::string_view utf8, size_t letters) {
    LanguageGuess result;
    result.letters = letters;
    // Without a recognizer only the letter count is filled in.
    if (!recognizer_)
        return result;
    // The recognizer keeps state between calls, so the previous text has to be cleared first.
    recognizer_->reset();
    recognizer_->processString(utf8);
    const auto hypotheses = recognizer_->languageHypotheses(hypothesesAsked);
    auto probability = [&](const char* code) {
        auto found = hypotheses.find(code);
        return found == hypotheses.end() ? 0.0 : found->second;
    };
    const double german = probability("de"), english = probability("en");
    // A tie goes to English, also when neither was found, with confidence 0. The confidence is not
    // rescaled: German 0.2, English 0.1 and French 0.7 give German at 0.2.
    result.language = german > english ? QuoteLanguage::german : QuoteLanguage::english;
    result.confidence = std::max(german, english);
    return result;
}

} // namespace tavelle
