/*
 * Checks how the settings store loads, changes and saves its detection settings, using defaults
 * kept in memory. A test fills the defaults, builds a store over them, changes it and then looks
 * at two sides: what the defaults hold and how often they were written, and what the store told
 * its listeners, through the callback that fills the fixture's list or through the Qt signal. The
 * defaults are shared with the store, so a test can inspect them while it lives.
 */
#include "app/state/SettingsStore.h"

#include "tests/app/InMemoryDefaults.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

using testing::InMemoryDefaults;

struct SettingsFixture : ::testing::Test {
    std::shared_ptr<InMemoryDefaults> defaults = std::make_shared<InMemoryDefaults>();
    std::vector<DetectionSettings> changes;

    // Stored values must be in the defaults before this call, because construction already acts on
    // them: undoHistory is removed there. The callback is attached afterwards, so the list holds
    // only changes made from then on.
    std::unique_ptr<SettingsStore> makeStore() {
        auto store = std::make_unique<SettingsStore>(defaults);
        store->setOnChange([this](const DetectionSettings& s) { changes.push_back(s); });
        return store;
    }
};

TEST_F(SettingsFixture, FirstLaunchGivesDefaultsAndWritesNothing) {
    auto store = makeStore();
    EXPECT_EQ(store->detection(), DetectionSettings());
    EXPECT_EQ(defaults->writes, 0);
    EXPECT_FALSE(defaults->values.contains("detectionSettings"));
}

TEST_F(SettingsFixture, UndoHistoryIsRemovedAtConstruction) {
    defaults->values.insert("undoHistory", QByteArray("anything"));
    defaults->values.insert("other", 1);
    auto store = makeStore();
    EXPECT_FALSE(defaults->values.contains("undoHistory"));
    EXPECT_TRUE(defaults->values.contains("other"));
}

// A missing member takes its default, so {} gives 600. One bad member spoils the whole object,
// though: beside minimumLetters as the string "20", the valid 300 is dropped too.
TEST_F(SettingsFixture, StoredValuesDecodeWithDefaultsForMissingMembers) {
    struct Case {
        QVariant stored;
        std::optional<double> stickySeconds; // none: the defaults apply
    };
    const Case cases[] = {
        {QByteArray(R"({"stickySeconds": 300})"), 300},
        {QByteArray(R"({})"), 600},
        {QByteArray("not JSON"), std::nullopt},
        {QByteArray(R"({"stickySeconds": 300, "minimumLetters": "20"})"), std::nullopt},
        {QByteArray(R"({"stickySeconds": 300, "fallbackLanguage": "ja"})"), std::nullopt},
        {QByteArray(R"([])"), std::nullopt},
        {QString(R"({"stickySeconds": 300})"), std::nullopt}, // a string is not data
    };
    for (const Case& c : cases) {
        defaults->values.insert("detectionSettings", c.stored);
        auto store = makeStore();
        DetectionSettings expected;
        if (c.stickySeconds)
            expected.stickySeconds = *c.stickySeconds;
        EXPECT_EQ(store->detection(), expected) << c.stored.toString().toStdString();
        // Reading leaves the entry as it was, even when it cannot be decoded.
        EXPECT_EQ(defaults->values.value("detectionSettings"), c.stored);
    }
}

TEST_F(SettingsFixture, ARealChangeWritesTheWholeObjectAndCallsOnce) {
    auto store = makeStore();
    QSignalSpy spy(store.get(), &SettingsStore::detectionChanged);
    store->modify([](DetectionSettings& s) { s.keepsDebugLog = true; });
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].keepsDebugLog);
    EXPECT_EQ(spy.count(), 1);
    const QVariant stored = defaults->values.value("detectionSettings");
    EXPECT_EQ(stored.typeId(), QMetaType::QByteArray);
    // Bytes are compared, not parsed values, so member order, spacing and number form (600, not
    // 600.0) are fixed here.
    EXPECT_EQ(stored.toByteArray(),
              R"({"keepsDebugLog":true,"minimumConfidence":0.6,"minimumLetters":20,)"
              R"("shortTextMinimumConfidence":0.9,"shortTextMinimumLetters":6,)"
              R"("stickySeconds":600,"useKeyboardLayout":true})");
    EXPECT_EQ(SettingsStore(defaults).detection(), changes[0]);
}

TEST_F(SettingsFixture, AnEqualValueWritesNothing) {
    auto store = makeStore();
    QSignalSpy spy(store.get(), &SettingsStore::detectionChanged);
    // 20 is already the default, so the function runs but leaves an equal value behind.
    store->modify([](DetectionSettings& s) { s.minimumLetters = 20; });
    store->setDetection(DetectionSettings());
    EXPECT_EQ(defaults->writes, 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SettingsFixture, AValueJsonCannotHoldRemovesTheEntry) {
    auto store = makeStore();
    store->modify([](DetectionSettings& s) { s.stickySeconds = 60; });
    ASSERT_TRUE(defaults->values.contains("detectionSettings"));
    // JSON has no infinity. The entry holding 60 is removed so that no outdated value stays
    // behind, and the change still reaches the callback, which makes two calls.
    store->modify([](DetectionSettings& s) { s.stickySeconds = INFINITY; });
    EXPECT_FALSE(defaults->values.contains("detectionSettings"));
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(SettingsFixture, AFailedWriteKeepsTheOldStoredValue) {
    auto store = makeStore();
    store->modify([](DetectionSettings& s) { s.minimumLetters = 30; });
    const QVariant before = defaults->values.value("detectionSettings");
    defaults->refusesWrites = true;
    store->modify([](DetectionSettings& s) { s.minimumLetters = 40; });
    // Memory takes 40 while storage keeps 30: a refused write does not undo the change.
    EXPECT_EQ(store->detection().minimumLetters, 40);
    EXPECT_EQ(defaults->values.value("detectionSettings"), before);
}

} // namespace
} // namespace tavelle
