#pragma once

#include "core/AppRule.h"
#include "core/QuoteLanguage.h"
#include "core/QuoteModes.h"

#include <optional>
#include <string>

namespace tavelle {

// What the quote engine is told about the place where a quote key was pressed.
struct AppContext {
    bool isPaused = false;
    bool isSecureInput = false;
    MenuMode menuMode = MenuMode::automatic;
    AppRule appRule;
    bool isTerminal = false;
    bool isSearchField = false;
    bool isURLField = false; // the field declares that it takes a web or e-mail address
    std::optional<std::string> characterAfter; // one user-perceived character
    QuoteLanguage detectedLanguage = QuoteLanguage::english;
    std::optional<double> languageConfidence;
    // Characters at the end of the text known to have passed through the key tap.
    int rewritableCharacters = 0;
    // The language the double quote still open was typed in, where the caller typed it:
    // it owns the opening mark that several languages share („ in German, Polish, Hungarian).
    std::optional<QuoteLanguage> openingLanguage;

    bool operator==(const AppContext&) const = default;
};

} // namespace tavelle
