#include "core/LanguageDetector.h"

#include "core/WipingAllocator.h"

#include <algorithm>
#include <array>

namespace tavelle {

namespace {
constexpr size_t hypothesesAsked = 10;

// The typographic quote marks, all outside ASCII. The recognizer reads them as gaps between
// words, but a mark glued to a token ("«--output") hides that the token is an option or
// a name, which it leaves out of the judgement: each mark reaches it as a space.
constexpr std::array<std::string_view, 10> quoteMarks{
    "\u201E", "\u201C", "\u201D", "\u201A", "\u2018", "\u2019", "\u00AB", "\u00BB", "\u2039", "\u203A"};

WipedString withMarksAsSpaces(std::string_view utf8) {
    WipedString text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto mark = std::ranges::find_if(
            quoteMarks, [&](std::string_view m) { return utf8.substr(i).starts_with(m); });
        if (mark != quoteMarks.end()) {
            text += ' ';
            i += mark->size();
        } else {
            text += utf8[i++];
        }
    }
    return text;
}
} // namespace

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
    WipedString text = withMarksAsSpaces(utf8);
    recognizer_->processString(text);
    wipeString(text);
    const auto hypotheses = recognizer_->languageHypotheses(hypothesesAsked);
    auto probability = [&](QuoteLanguage language) {
        auto found = hypotheses.find(std::string(rawValue(language)));
        return found == hypotheses.end() ? 0.0 : found->second;
    };
    // English wins a tie when it is a candidate, else the first candidate does.
    bool chosen = false;
    double total = 0;
    for (QuoteLanguage language : candidates) {
        const double p = probability(language);
        total += p;
        if (!chosen || p > result.confidence ||
            (p == result.confidence && language == QuoteLanguage::english)) {
            result.language = language;
            result.confidence = p;
            chosen = true;
        }
    }
    // Beyond German and English the recognizer spreads a text over its relatives that the
    // user does not write (Afrikaans over Dutch, Bokmål over Danish): the guess is how likely
    // the language is among the user's own. German and English alone keep the recognizer's
    // own probability, as they always have.
    const bool germanAndEnglishOnly =
        candidates.size() <= 2 &&
        std::ranges::all_of(candidates, [](QuoteLanguage l) {
            return l == QuoteLanguage::german || l == QuoteLanguage::english;
        });
    if (!germanAndEnglishOnly && total > 0)
        result.confidence /= total;
    return result;
}

} // namespace tavelle
