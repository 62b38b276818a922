#pragma once

#include "typing/DecisionReport.h"

#include <QDateTime>
#include <QObject>
#include <vector>

namespace tavelle {

// The decisions made since launch, newest first, in memory only and capped.
class DebugLog : public QObject {
    Q_OBJECT

public:
    static constexpr size_t capacity = 500;

    struct Entry {
        int64_t id = 0;
        QDateTime time;
        DecisionReport report;
        bool operator==(const Entry&) const = default;
    };

    explicit DebugLog(QObject* parent = nullptr) : QObject(parent) {}

    // The two entries shown in the sample launch, Sample Terminal first.
    static std::unique_ptr<DebugLog> sample(QObject* parent = nullptr);

    void add(const DecisionReport& report, const QDateTime& time);

    const std::vector<Entry>& entries() const { return entries_; }
    int64_t nextID() const { return nextID_; }

Q_SIGNALS:
    void entriesChanged();

private:
    std::vector<Entry> entries_;
    int64_t nextID_ = 0;
};

} // namespace tavelle
