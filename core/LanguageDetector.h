#pragma once

#include "core/LanguageRecognizer.h"
#include "core/QuoteLanguage.h"
#include "core/TextBeforeCursor.h"

#include <memory>
#include <string_view>

namespace tavelle {

struct LanguageGuess {
    QuoteLanguage language = QuoteLanguage::english; // the likelier; English on a tie
    double confidence = 0;                           // the recognizer's probability of it
    size_t letters = 0;                              // letters in the examined text
    bool operator==(const LanguageGuess&) const = default;
};

// German or English, and how sure the recognizer is; judging the guess is the resolver's job.
class LanguageDetector {
public:
    explicit LanguageDetector(std::unique_ptr<LanguageRecognizer> recognizer);

    LanguageGuess guess(std::string_view text);
    LanguageGuess guess(const TextSlice& text);

private:
    LanguageGuess guess(std::string_view utf8, size_t letters);

    std::unique_ptr<LanguageRecognizer> recognizer_;
};

} // namespace tavelle
