#pragma once

#include "core/AppRule.h"
#include "core/QuoteLanguage.h"
#include "core/QuoteModes.h"
#include "typing/DecisionReport.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavelle {

// The words the menu, the panes and the debug log use for one decision and one rule, in the
// user's language; raw names (rules, signals, sources) stay as they are.
namespace decisionText {

// "German", "English", or "straight quotes" without a language.
QString languageWord(std::optional<QuoteLanguage> language);
// "German" / "English" for a rule's language, every other language in its own name
// ("Français", "Svenska").
QString ruleLanguageWord(QuoteLanguage language);
// "Auto", "Always Curly", "Always Straight", "Off".
QString quoteModeWord(QuoteMode mode);
// "Auto"; "Always Curly, German"; "Off, always English".
QString ruleSummary(const AppRule& rule);
// A fraction as a whole percentage in the locale's own form: 98% in English, 98 % in German.
QString percent(double fraction, const QLocale& locale = QLocale());
// The lines of the "Last Decision" submenu.
QStringList lastDecisionLines(const std::optional<DecisionReport>& report,
                              const QLocale& locale = QLocale());

} // namespace decisionText
} // namespace tavelle
