/*
 * Counts known German and English words in the text it is fed and turns the two totals into one of
 * three fixed results. The totals add up over successive processString calls, so a fresh judgement
 * needs a reset first.
 */
#pragma once

#include "core/LanguageRecognizer.h"

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace tavelle::testing {

// Tells German from English by a few common words: enough for the pipeline's tests, where
// the real recognizer's judgement is not what is being tested.
class WordRecognizer final : public LanguageRecognizer {
public:
    // Leaves calls alone, so that counter spans resets.
    void reset() override { german_ = english_ = 0; }
    void processString(std::string_view text) override {
        static const std::set<std::string> german{"der", "die", "das",   "und", "ist", "nicht",
                                                  "er",  "sie", "sagte", "ich", "wir", "ein"};
        static const std::set<std::string> english{"the",  "and", "is",  "not", "he", "she",
                                                   "said", "we",  "you", "a",   "it", "was"};
        std::string word;
        std::istringstream words{std::string(text)};
        while (words >> word) {
            // Punctuation and digits are dropped before the lookup: "Und," becomes "und" and
            // matches. A word without letters becomes the empty string, which is in neither set.
            std::string lower;
            for (char c : word)
                if (std::isalpha(static_cast<unsigned char>(c)))
                    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            german_ += german.count(lower);
            english_ += english.count(lower);
        }
        ++calls;
    }
    std::map<std::string, double> languageHypotheses(size_t) const override {
        // A tie gives no hypothesis, which includes text with no known word in it (0 and 0).
        if (german_ == english_)
            return {};
        return german_ > english_ ? std::map<std::string, double>{{"de", 0.95}, {"en", 0.05}}
                                  : std::map<std::string, double>{{"en", 0.95}, {"de", 0.05}};
    }
    int calls = 0;

private:
    size_t german_ = 0, english_ = 0;
};

} // namespace tavelle::testing
