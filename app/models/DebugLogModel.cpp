/*
 * Builds the log window's rows from the log's entries each time they are asked for and keeps only
 * the selected ids itself. The rows and the copied lines both come from rowFor, which puts one
 * report into words twice: as translated columns for the table and as one line with fixed English
 * words for pasting. Because the selection holds entry ids and not positions, it stays on the same
 * entries when new ones arrive.
 */
#include "app/models/DebugLogModel.h"

#include "app/models/DecisionText.h"
#include "core/RawValues.h"

#include <QCoreApplication>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tavelle {

namespace {

QString raw(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

DebugLogModel::DebugLogModel(DebugLog& log, QObject* parent) : QObject(parent), log_(log) {
    connect(&log_, &DebugLog::entriesChanged, this, &DebugLogModel::rowsChanged);
}

QString DebugLogModel::timeText(const QDateTime& time, const QLocale& locale) {
    // ICU's skeleton "jms" is the locale's own hour cycle with seconds.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(
        icu::UnicodeString::fromUTF8("jms"), icu::Locale(locale.name().toLatin1().constData()),
        status));
    if (U_FAILURE(status) || !format)
        return locale.toString(time.toLocalTime().time(), QStringLiteral("HH:mm:ss"));
    icu::UnicodeString text;
    // UDate counts milliseconds since 1970 in UTC, just as toMSecsSinceEpoch does; the formatter
    // turns them into local time through its default time zone. The fallback above has to call
    // toLocalTime for that.
    format->format(UDate(time.toMSecsSinceEpoch()), text);
    // Both sides hold UTF-16, so the cast needs no conversion. The length is passed because the
    // ICU buffer need not end in a zero, and QString copies the text before it goes away.
    QString result(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    // Newer CLDR puts a narrow no-break space before AM/PM; a plain space pastes everywhere.
    result.replace(QChar(0x202F), QLatin1Char(' '));
    return result;
}

DebugLogModel::Row DebugLogModel::rowFor(const DebugLog::Entry& entry, const QLocale& locale) {
    const DecisionReport& r = entry.report;
    Row row;
    row.id = entry.id;
    row.time = entry.time;
    row.timeText = timeText(entry.time, locale);
    row.app = QString::fromStdString(r.appName);
    row.field = r.fieldRole ? QString::fromStdString(*r.fieldRole) : QStringLiteral("\u2013");
    row.result = raw(rawValue(r.rule));
    const QString source = QString::fromStdString(r.languageSource);
    row.language = QCoreApplication::translate("DebugLogModel", "%1 from %2")
                       .arg(decisionText::languageWord(r.language), source);
    const QString n = QString::number(r.characters);
    // There is no default case, so a new text source leaves the column empty until it gets its own
    // words here.
    switch (r.textSource) {
    case TextSource::accessibility:
        row.text = QCoreApplication::translate("DebugLogModel", "%1 from Accessibility").arg(n);
        break;
    case TextSource::typed:
        row.text = QCoreApplication::translate("DebugLogModel", "%1 typed").arg(n);
        break;
    case TextSource::typedOverAccessibility:
        row.text = QCoreApplication::translate("DebugLogModel", "%1 typed; Accessibility disagreed")
                       .arg(n);
        break;
    }
    QStringList signalNames;
    for (CodeSignal signal : r.codeSignals)
        signalNames << raw(rawValue(signal));
    // The line takes the language's raw value where the column has languageWord, so it reads the
    // same whatever language the program runs in.
    const QString code = r.language ? raw(rawValue(*r.language)) : QStringLiteral("straight");
    // The shape is "time app field: result language from source, signals [a,b], text source 42
    // chars"; without signals the brackets stay, empty.
    row.line = row.timeText + QLatin1Char(' ') + row.app + QLatin1Char(' ') + row.field +
               QStringLiteral(": ") + row.result + QLatin1Char(' ') + code +
               QStringLiteral(" from ") + source + QStringLiteral(", signals [") +
               signalNames.join(QLatin1Char(',')) + QStringLiteral("], text ") +
               raw(rawValue(r.textSource)) + QLatin1Char(' ') + n + QStringLiteral(" chars");
    return row;
}

std::vector<DebugLogModel::Row> DebugLogModel::rows() const {
    std::vector<Row> rows;
    rows.reserve(log_.entries().size());
    for (const DebugLog::Entry& entry : log_.entries())
        rows.push_back(rowFor(entry));
    return rows;
}

// The ids are not checked against the log; one without an entry simply yields no line in
// selectedLines.
void DebugLogModel::setSelection(std::set<int64_t> ids) {
    if (ids == selection_)
        return;
    selection_ = std::move(ids);
    Q_EMIT selectionChanged();
}

QStringList DebugLogModel::selectedLines() const {
    QStringList lines;
    // Walks the log and not the set, which is sorted by id, so the lines come out in the order of
    // the table.
    for (const DebugLog::Entry& entry : log_.entries())
        if (selection_.count(entry.id))
            lines << rowFor(entry).line;
    return lines;
}

} // namespace tavelle
