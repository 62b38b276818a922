#pragma once

#include "app/state/DebugLog.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

namespace tavelle {

// The debug-log window's rows over the in-memory log, newest first, and the selection, which
// outlives the window.
class DebugLogModel : public QObject {
    Q_OBJECT

public:
    struct Row {
        int64_t id = 0;
        QDateTime time;
        QString timeText;
        QString app;
        QString field;
        QString result;
        QString language;
        QString text;
        // Never localized: for pasting into a bug report.
        QString line;
        bool operator==(const Row&) const = default;
    };

    explicit DebugLogModel(DebugLog& log, QObject* parent = nullptr);

    std::vector<Row> rows() const;
    const std::set<int64_t>& selection() const { return selection_; }
    void setSelection(std::set<int64_t> ids);
    // The lines of the selected rows, in table order.
    QStringList selectedLines() const;

    static Row rowFor(const DebugLog::Entry& entry, const QLocale& locale = QLocale());
    // Hours, minutes and seconds as the locale writes them (1:00:05 AM, 01:00:05).
    static QString timeText(const QDateTime& time, const QLocale& locale = QLocale());

Q_SIGNALS:
    void rowsChanged();
    void selectionChanged();

private:
    DebugLog& log_;
    std::set<int64_t> selection_;
};

} // namespace tavelle
