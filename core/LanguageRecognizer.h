#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tavelle {

// A natural-language identifier that answers a text with language probabilities.
// The core reaches the real one (recognizer/) only through this interface.
class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;

    // Forgets the previously processed text.
    virtual void reset() = 0;
    // Analyses exactly this text (UTF-8).
    virtual void processString(std::string_view text) = 0;
    // The likeliest languages, at most `maximum`, keyed by ISO 639-1 code ("de", "en", ...);
    // a language absent from the map has probability 0.
    virtual std::map<std::string, double> languageHypotheses(size_t maximum) const = 0;
};

} // namespace tavelle
