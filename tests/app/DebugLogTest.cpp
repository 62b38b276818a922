/*
 * Checks the order, numbering and size limit of the debug log, and the fixed content of its
 * sample. Entries are read from the front as newest, while ids rise with each add, so position and
 * id run in opposite directions.
 */
#include "app/state/DebugLog.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

// Only the application name is set; the other fields keep their defaults, as these tests tell
// entries apart by name or id.
DecisionReport reportFor(std::string app) {
    DecisionReport report;
    report.appName = std::move(app);
    return report;
}

TEST(DebugLog, AddsNewestFirstWithRisingIDs) {
    DebugLog log;
    QSignalSpy spy(&log, &DebugLog::entriesChanged);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    log.add(reportFor("A"), now);
    log.add(reportFor("B"), now.addSecs(1));
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].id, 1);
    EXPECT_EQ(log.entries()[0].report.appName, "B");
    EXPECT_EQ(log.entries()[1].id, 0);
    // The id the next entry will get, not the number of entries; the two agree only until old
    // entries are dropped.
    EXPECT_EQ(log.nextID(), 2);
    EXPECT_EQ(spy.count(), 2);
}

// The 501 adds give ids 0 to 500. The last one pushes out id 0, so ids 500 down to 1 remain, and
// numbering goes on at 501 instead of reusing the freed id.
TEST(DebugLog, KeepsTheNewest500) {
    DebugLog log;
    for (int i = 0; i < 501; ++i)
        log.add(reportFor("app"), QDateTime::currentDateTimeUtc());
    ASSERT_EQ(log.entries().size(), 500u);
    EXPECT_EQ(log.entries().front().id, 500);
    EXPECT_EQ(log.entries().back().id, 1);
    EXPECT_EQ(log.nextID(), 501);
}

TEST(DebugLog, SampleLog) {
    auto log = DebugLog::sample();
    ASSERT_EQ(log->entries().size(), 2u);
    EXPECT_EQ(log->nextID(), 2);
    const auto& terminal = log->entries()[0];
    const auto& notes = log->entries()[1];
    // The sample's times are fixed in UTC, so the comparison does not depend on the clock or the
    // local time zone.
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

    EXPECT_EQ(terminal.id, 1);
    EXPECT_EQ(terminal.time, reference.addSecs(5));
    EXPECT_EQ(terminal.report.appName, "Sample Terminal");
    EXPECT_EQ(terminal.report.desktopID, "com.example.Terminal");
    EXPECT_EQ(terminal.report.fieldRole, std::nullopt);
    EXPECT_EQ(terminal.report.rule, Decision::Rule::code);
    EXPECT_EQ(terminal.report.language, std::nullopt);
    EXPECT_EQ(terminal.report.languageSource, "keyboardLayout");
    EXPECT_EQ(terminal.report.confidence, std::nullopt);
    EXPECT_EQ(terminal.report.codeSignals, std::vector{CodeSignal::terminal});
    EXPECT_EQ(terminal.report.textSource, TextSource::typed);
    EXPECT_EQ(terminal.report.characters, 7);
    EXPECT_EQ(terminal.report.field, std::nullopt);

    EXPECT_EQ(notes.id, 0);
    EXPECT_EQ(notes.time, reference);
    EXPECT_EQ(notes.report.appName, "Sample Notes");
    EXPECT_EQ(notes.report.desktopID, "com.example.Notes");
    EXPECT_EQ(notes.report.fieldRole, "text");
    EXPECT_EQ(notes.report.rule, Decision::Rule::curly);
    EXPECT_EQ(notes.report.language, QuoteLanguage::german);
    EXPECT_EQ(notes.report.languageSource, "detected");
    EXPECT_EQ(notes.report.confidence, 0.98);
    EXPECT_TRUE(notes.report.codeSignals.empty());
    EXPECT_EQ(notes.report.textSource, TextSource::accessibility);
    EXPECT_EQ(notes.report.characters, 42);
}

} // namespace
} // namespace tavelle
