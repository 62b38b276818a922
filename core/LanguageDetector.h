#pragma once

#include "core/LanguageRecognizer.h"
#include "core/QuoteLanguage.h"
#include "core/TextBeforeCursor.h"

#include <memory>
#include <span>
#include <string_view>

namespace tavelle {

struct LanguageGuess {
    QuoteLanguage language = QuoteLanguage::english; // the likeliest; English on a tie
    double confidence = 0;                           // the recognizer's probability of it
    size_t letters = 0;                              // letters in the examined text
    bool operator==(const LanguageGuess&) const = default;
};

// The likeliest of the candidate languages (German and English unless told), and how sure
// the recognizer is of it; judging the guess is the resolver's job.
class LanguageDetector {
public:
    explicit LanguageDetector(std::unique_ptr<LanguageRecognizer> recognizer);

    static constexpr QuoteLanguage germanAndEnglish[] = {QuoteLanguage::german,
                                                         QuoteLanguage::english};

    LanguageGuess guess(std::string_view text,
                        std::span<const QuoteLanguage> candidates = germanAndEnglish);
    LanguageGuess guess(const TextSlice& text,
                        std::span<const QuoteLanguage> candidates = germanAndEnglish);

private:
    LanguageGuess guess(std::string_view utf8, size_t letters,
                        std::span<const QuoteLanguage> candidates);

    std::unique_ptr<LanguageRecognizer> recognizer_;
};

} // namespace tavelle
