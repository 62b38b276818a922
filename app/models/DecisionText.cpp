/*
 * Puts decisions and rules into words for display, with functions that keep no state and build on
 * each other: ruleSummary joins the words for mode and language, lastDecisionLines adds the
 * percentage and the facts of the report. Sentences pass through the translator, while raw names
 * are inserted unchanged. ICU supplies what depends on a locale, the languages' own names and the
 * percent pattern.
 */
#include "app/models/DecisionText.h"

#include "core/RawValues.h"

#include <QCoreApplication>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace tavelle::decisionText {

namespace {

// Gives the free functions here a tr of their own. The struct's name is the context under which
// translations are looked up, so renaming it in the macro would detach the existing ones.
struct DecisionText {
    Q_DECLARE_TR_FUNCTIONS(DecisionText)
};

QString raw(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

const QString enDash = QStringLiteral("\u2013");

} // namespace

QString languageWord(std::optional<QuoteLanguage> language) {
    if (!language)
        return DecisionText::tr("straight quotes");
    return ruleLanguageWord(*language);
}

QString ruleLanguageWord(QuoteLanguage language) {
    if (language == QuoteLanguage::german)
        return DecisionText::tr("German");
    if (language == QuoteLanguage::english)
        return DecisionText::tr("English");
    // Every other language in its own name, as ICU writes it ("Français", "Polski").
    const std::string code(rawValue(language));
    icu::UnicodeString name;
    // The locale is passed twice: once as the language to name and once as the language to name it
    // in.
    icu::Locale(code.c_str()).getDisplayLanguage(icu::Locale(code.c_str()), name);
    QString word = QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
    if (word.isEmpty())
        return raw(rawValue(language));
    // Many languages write their own name in lower case, so "français" has to become "Français" to
    // stand beside "German" and "English". Only the first letter changes.
    return word.left(1).toUpper() + word.mid(1);
}

QString quoteModeWord(QuoteMode mode) {
    switch (mode) {
    case QuoteMode::automatic:
        return DecisionText::tr("Auto");
    case QuoteMode::alwaysCurly:
        return DecisionText::tr("Always Curly");
    case QuoteMode::alwaysStraight:
        return DecisionText::tr("Always Straight");
    case QuoteMode::off:
        return DecisionText::tr("Off");
    }
    // Reached only by a value outside the enum; with no default case above, compilers can warn
    // when a new mode has no word.
    return {};
}

QString ruleSummary(const AppRule& rule) {
    QString summary = quoteModeWord(rule.quoteMode);
    // The lock shows only together with a language. Off with English gives "Off, English", and
    // with the lock "Off, always English".
    if (rule.defaultLanguage) {
        const QString word = ruleLanguageWord(*rule.defaultLanguage);
        summary += rule.lockLanguage ? DecisionText::tr(", always %1").arg(word)
                                     : QStringLiteral(", ") + word;
    }
    return summary;
}

QString percent(double fraction, const QLocale& locale) {
    // ICU knows each locale's percent pattern (German puts a no-break space before the sign).
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createPercentInstance(icuLocale, status));
    if (U_FAILURE(status) || !format)
        return QString::number(qRound(fraction * 100)) + QLatin1Char('%');
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    // The percent format multiplies by 100 itself and so takes the bare fraction: 0.976 becomes
    // 98%. The fallback above has to multiply and round on its own.
    format->format(fraction, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// A report gives eight lines, and a ninth when it carries the field's own figures; no report gives
// a single line. A missing desktop id or role becomes a dash, so the lines after it keep their
// places.
QStringList lastDecisionLines(const std::optional<DecisionReport>& report, const QLocale& locale) {
    if (!report)
        return {DecisionText::tr("No quote typed yet")};
    const DecisionReport& r = *report;
    QStringList lines;
    lines << DecisionText::tr("App: %1").arg(QString::fromStdString(r.appName));
    lines << (r.desktopID ? QString::fromStdString(*r.desktopID) : enDash);
    lines << DecisionText::tr("Field: %1")
                 .arg(r.fieldRole ? QString::fromStdString(*r.fieldRole) : enDash);
    lines << DecisionText::tr("Result: %1").arg(raw(rawValue(r.rule)));
    // Both values go in with one arg call, which fills %1 and %2 in a single pass. With chained
    // calls, a "%2" inside the first value would be taken for a place marker.
    lines << DecisionText::tr("Language: %1 from %2")
                 .arg(languageWord(r.language), QString::fromStdString(r.languageSource));
    // No confidence is different from a confidence of 0, which is shown as a percentage.
    lines << (r.confidence ? DecisionText::tr("Confidence: %1").arg(percent(*r.confidence, locale))
                           : DecisionText::tr("Confidence: too little text"));
    QStringList signalNames;
    for (CodeSignal signal : r.codeSignals)
        signalNames << raw(rawValue(signal));
    lines << DecisionText::tr("Code signals: %1")
                 .arg(signalNames.isEmpty() ? DecisionText::tr("none")
                                            : signalNames.join(QStringLiteral(", ")));
    const QString n = QString::number(r.characters);
    switch (r.textSource) {
    case TextSource::accessibility:
        lines << DecisionText::tr("Text: %1 characters from Accessibility").arg(n);
        break;
    case TextSource::typed:
        lines << DecisionText::tr("Text: %1 typed characters, none from Accessibility").arg(n);
        break;
    case TextSource::typedOverAccessibility:
        lines << DecisionText::tr("Text: %1 typed characters; Accessibility disagreed").arg(n);
        break;
    }
    if (r.field) {
        // A reported length of 0 reads "0 characters"; "no length" is kept for a field that gave
        // none.
        const QString length = r.field->characters
                                   ? DecisionText::tr("%1 characters").arg(*r.field->characters)
                                   : DecisionText::tr("no length");
        lines << DecisionText::tr("Field reports %1, cursor at %2, %3")
                     .arg(length, QString::number(r.field->cursor),
                          r.field->hasPlaceholder ? DecisionText::tr("with placeholder")
                                                  : DecisionText::tr("no placeholder"));
    }
    return lines;
}

} // namespace tavelle::decisionText
