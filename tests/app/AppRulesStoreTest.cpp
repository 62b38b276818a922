/*
 * Checks how AppRulesStore loads, changes, saves and exports the rules per application. Each test
 * gets its own in-memory defaults, which outlive a store, so a second store on them acts as the
 * next launch. A change is followed along three paths: the rules in memory, the bytes under
 * "appRules" and the change callback. The write counter and the refusal switch of the defaults
 * show when these paths must stay quiet or part ways.
 */
#include "app/state/AppRulesStore.h"

#include "tests/app/InMemoryDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

using testing::InMemoryDefaults;

// The two rules differ in every field, so an equality check notices a field that was dropped or
// taken from the other rule.
const AppRule curlyGermanLocked{QuoteMode::alwaysCurly, QuoteLanguage::german, true};
const AppRule straight{QuoteMode::alwaysStraight, std::nullopt, false};

struct Fixture : ::testing::Test {
    std::shared_ptr<InMemoryDefaults> defaults = std::make_shared<InMemoryDefaults>();
    int callbacks = 0;
    AppRules lastCallback;

    // The callback is attached after construction, so the counter covers changes made through the
    // store and not the loading of stored rules. It captures the fixture, which must outlive the
    // store.
    std::unique_ptr<AppRulesStore> makeStore() {
        auto store = std::make_unique<AppRulesStore>(defaults);
        store->setOnChange([this](const AppRules& rules) {
            ++callbacks;
            lastCallback = rules;
        });
        return store;
    }
    // Gives empty bytes when nothing is stored. toByteArray would also convert a string, so the
    // stored type has to be checked separately.
    QByteArray stored() const { return defaults->values.value("appRules").toByteArray(); }
};

TEST_F(Fixture, FirstLaunchIsEmptyAndWritesNothing) {
    auto store = makeStore();
    EXPECT_TRUE(store->rules().empty());
    EXPECT_EQ(defaults->writes, 0);
}

TEST_F(Fixture, StoresCompactJsonBytes) {
    auto store = makeStore();
    // A rule without a language leaves out the defaultLanguage key instead of writing a null.
    store->setRule({QuoteMode::alwaysCurly, std::nullopt, false}, "com.example.Mail");
    EXPECT_EQ(defaults->values.value("appRules").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(stored(), R"({"com.example.Mail":{"lockLanguage":false,"quoteMode":"alwaysCurly"}})");
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(lastCallback, store->rules());
}

TEST_F(Fixture, UnreadableValuesLoadNothingAndStayUntilTheNextChange) {
    // Loading is all or nothing: in the first value "a" is valid, but the unknown mode "curly" in
    // "b" discards both. A missing lockLanguage is not filled in either.
    const QList<QVariant> unreadable = {
        QByteArray(R"({"a":{"quoteMode":"auto","lockLanguage":false},)"
                   R"("b":{"quoteMode":"curly","lockLanguage":false}})"),
        QByteArray(R"({"a":{"quoteMode":"auto"}})"),
        QByteArray(R"(["a"])"),
        QByteArray("not json"),
        QByteArray("{\"a\xff\":{\"quoteMode\":\"auto\",\"lockLanguage\":false}}"),
        QString(R"({"a":{"quoteMode":"auto","lockLanguage":false}})"), // a string, not data
    };
    for (const QVariant& value : unreadable) {
        defaults->values.insert("appRules", value);
        defaults->writes = 0;
        auto store = makeStore();
        EXPECT_TRUE(store->rules().empty()) << value.toString().toStdString();
        EXPECT_EQ(defaults->values.value("appRules"), value);
        // The first change replaces the unreadable value with the rules in memory, so just "x" is
        // stored afterwards.
        store->setQuoteMode(QuoteMode::off, "x");
        EXPECT_EQ(stored(), R"({"x":{"lockLanguage":false,"quoteMode":"off"}})");
    }
}

TEST_F(Fixture, SetQuoteModeCreatesOrKeepsTheRest) {
    auto store = makeStore();
    store->setQuoteMode(QuoteMode::automatic, "new");
    // A new entry takes its other fields from the standard rule, so setting the automatic mode
    // gives exactly that rule.
    EXPECT_EQ(store->rules().at("new"), AppRule::standard());
    EXPECT_EQ(callbacks, 1);

    store->setRule(curlyGermanLocked, "mail");
    store->setQuoteMode(QuoteMode::off, "mail");
    EXPECT_EQ(store->rules().at("mail"), (AppRule{QuoteMode::off, QuoteLanguage::german, true}));
}

// Every mutator compares before it acts. The counts keep their values from the one real change
// above, and the spy starts after it, so it expects zero.
TEST_F(Fixture, NoChangeMeansNoWriteNoCallbackNoSignal) {
    auto store = makeStore();
    store->setRule(straight, "a");
    const int writes = defaults->writes;
    QSignalSpy spy(store.get(), &AppRulesStore::rulesChanged);

    store->setRule(straight, "a");
    store->removeRule("absent");
    store->mergeRules({});
    store->setRules(store->rules());
    store->setQuoteMode(QuoteMode::alwaysStraight, "a");

    EXPECT_EQ(defaults->writes, writes);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(spy.count(), 0);
}

// A rule equal to the standard one is still an entry and is not pruned. Keys are case-sensitive,
// so "App" and "app" make two.
TEST_F(Fixture, DefaultRulesStayAndKeysAreExact) {
    auto store = makeStore();
    store->setRule(straight, "com.example.App");
    store->setRule(AppRule::standard(), "com.example.App");
    store->setRule(AppRule::standard(), "com.example.app");
    EXPECT_EQ(store->rules().size(), 2u);
    store->removeRule("com.example.App");
    EXPECT_EQ(store->rules().count("com.example.app"), 1u);
}

TEST_F(Fixture, MergeReplacesNamedAndKeepsTheRest) {
    auto store = makeStore();
    store->setRules({{"A", AppRule::standard()}, {"B", straight}});
    store->mergeRules({{"A", curlyGermanLocked}});
    EXPECT_EQ(store->rules(), (AppRules{{"A", curlyGermanLocked}, {"B", straight}}));
}

TEST_F(Fixture, RulesSurviveANewStore) {
    auto store = makeStore();
    store->setRules({{"A", curlyGermanLocked}, {"B", straight}, {"C", AppRule::standard()}});
    AppRulesStore again(defaults);
    EXPECT_EQ(again.rules(), store->rules());
}

// After a refused write, memory and storage differ: the store holds the curly rule and has
// reported it, while the bytes still hold the straight one, which a new store would load.
TEST_F(Fixture, AFailedWriteKeepsTheRulesInMemoryAndStillReports) {
    auto store = makeStore();
    store->setRule(straight, "a");
    defaults->refusesWrites = true;
    store->setRule(curlyGermanLocked, "a");
    EXPECT_EQ(store->rules().at("a"), curlyGermanLocked);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(stored(), R"({"a":{"lockLanguage":false,"quoteMode":"alwaysStraight"}})");
}

TEST_F(Fixture, ExportIsPrettyPrintedSorted) {
    auto store = makeStore();
    // Given in reverse order, so the sorted output cannot come from the order of insertion.
    store->setRules({{"com.example.Terminal", straight},
                     {"com.example.Mail", {QuoteMode::automatic, QuoteLanguage::german, true}}});
    EXPECT_EQ(store->exportData().value(), R"({
  "com.example.Mail" : {
    "defaultLanguage" : "de",
    "lockLanguage" : true,
    "quoteMode" : "auto"
  },
  "com.example.Terminal" : {
    "lockLanguage" : false,
    "quoteMode" : "alwaysStraight"
  }
})");
}

} // namespace
} // namespace tavelle
