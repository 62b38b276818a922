/*
 * Keeps decision reports with the newest at the front and numbers them as they arrive. add()
 * inserts, trims the tail and then signals, so listeners see a list within its cap. sample() fills
 * its log through the same add().
 */
#include "app/state/DebugLog.h"

#include <QTimeZone>

namespace tavelle {

void DebugLog::add(const DecisionReport& report, const QDateTime& time) {
    entries_.insert(entries_.begin(), Entry{nextID_, time, report});
    ++nextID_;
    // The oldest entry is last, so the 501st report pushes it out; ids count on and are not
    // reused.
    if (entries_.size() > capacity)
        entries_.resize(capacity);
    Q_EMIT entriesChanged();
}

std::unique_ptr<DebugLog> DebugLog::sample(QObject* parent) {
    // The reference date of the sample entries: 2001-01-01 00:00:00 UTC.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    auto log = std::make_unique<DebugLog>(parent);

    DecisionReport notes;
    notes.appName = "Sample Notes";
    notes.desktopID = "com.example.Notes";
    notes.fieldRole = "text";
    notes.rule = Decision::Rule::curly;
    notes.language = QuoteLanguage::german;
    notes.languageSource = "detected";
    notes.confidence = 0.98;
    notes.textSource = TextSource::accessibility;
    notes.characters = 42;
    log->add(notes, reference);

    DecisionReport terminal;
    terminal.appName = "Sample Terminal";
    terminal.desktopID = "com.example.Terminal";
    terminal.rule = Decision::Rule::code;
    terminal.languageSource = "keyboardLayout";
    terminal.codeSignals = {CodeSignal::terminal};
    terminal.textSource = TextSource::typed;
    terminal.characters = 7;
    // Added second, this entry gets id 1 and lands above the notes entry with id 0.
    log->add(terminal, reference.addSecs(5));
    return log;
}

} // namespace tavelle
