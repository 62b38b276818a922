#include "app/models/DecisionText.h"

#include "core/RawValues.h"

#include <QCoreApplication>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace tavelle::decisionText {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("DecisionText", text);
}

QString raw(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

const QString enDash = QStringLiteral("\u2013");

} // namespace

QString languageWord(std::optional<QuoteLanguage> language) {
    if (!language)
        return tr("straight quotes");
    return ruleLanguageWord(*language);
}

QString ruleLanguageWord(QuoteLanguage language) {
    return language == QuoteLanguage::german ? tr("German") : tr("English");
}

QString quoteModeWord(QuoteMode mode) {
    switch (mode) {
    case QuoteMode::automatic:
        return tr("Auto");
    case QuoteMode::alwaysCurly:
        return tr("Always Curly");
    case QuoteMode::alwaysStraight:
        return tr("Always Straight");
    case QuoteMode::off:
        return tr("Off");
    }
    return {};
}

QString ruleSummary(const AppRule& rule) {
    QString summary = quoteModeWord(rule.quoteMode);
    if (rule.defaultLanguage) {
        const QString word = ruleLanguageWord(*rule.defaultLanguage);
        summary += rule.lockLanguage ? tr(", always %1").arg(word) : QStringLiteral(", ") + word;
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
    format->format(fraction, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QStringList lastDecisionLines(const std::optional<DecisionReport>& report, const QLocale& locale) {
    if (!report)
        return {tr("No quote typed yet")};
    const DecisionReport& r = *report;
    QStringList lines;
    lines << tr("App: %1").arg(QString::fromStdString(r.appName));
    lines << (r.bundleID ? QString::fromStdString(*r.bundleID) : enDash);
    lines << tr("Field: %1").arg(r.fieldRole ? QString::fromStdString(*r.fieldRole) : enDash);
    lines << tr("Result: %1").arg(raw(rawValue(r.rule)));
    lines << tr("Language: %1 from %2")
                 .arg(languageWord(r.language), QString::fromStdString(r.languageSource));
    lines << (r.confidence ? tr("Confidence: %1").arg(percent(*r.confidence, locale))
                           : tr("Confidence: too little text"));
    QStringList signalNames;
    for (CodeSignal signal : r.codeSignals)
        signalNames << raw(rawValue(signal));
    lines << tr("Code signals: %1")
                 .arg(signalNames.isEmpty() ? tr("none") : signalNames.join(QStringLiteral(", ")));
    const QString n = QString::number(r.characters);
    switch (r.textSource) {
    case TextSource::accessibility:
        lines << tr("Text: %1 characters from Accessibility").arg(n);
        break;
    case TextSource::typed:
        lines << tr("Text: %1 typed characters, none from Accessibility").arg(n);
        break;
    case TextSource::typedOverAccessibility:
        lines << tr("Text: %1 typed characters; Accessibility disagreed").arg(n);
        break;
    }
    if (r.field) {
        const QString length =
            r.field->characters ? tr("%1 characters").arg(*r.field->characters) : tr("no length");
        lines << tr("Field reports %1, cursor at %2, %3")
                     .arg(length, QString::number(r.field->cursor),
                          r.field->hasPlaceholder ? tr("with placeholder") : tr("no placeholder"));
    }
    return lines;
}

} // namespace tavelle::decisionText
