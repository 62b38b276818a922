#include "core/Json.h"
#include "core/QuoteStyle.h"

#include <gtest/gtest.h>

using namespace tavelle;

TEST(QuoteLanguage, RawValuesAreExact) {
    EXPECT_EQ(fromRawValue<QuoteLanguage>("de"), QuoteLanguage::german);
    EXPECT_EQ(fromRawValue<QuoteLanguage>("en"), QuoteLanguage::english);
    for (const char* raw : {"DE", "de-DE", "ja", ""})
        EXPECT_EQ(fromRawValue<QuoteLanguage>(raw), std::nullopt) << raw;
    EXPECT_EQ(allCases<QuoteLanguage>()[0], QuoteLanguage::german);
    EXPECT_EQ(rawValue(MenuMode::automatic), "auto");
    EXPECT_EQ(fromRawValue<QuoteMode>("alwaysCurly"), QuoteMode::alwaysCurly);
}

TEST(QuoteLanguage, FromLanguageCodeLooksAtTheFirstSubtag) {
    const std::pair<const char*, std::optional<QuoteLanguage>> cases[] = {
        {"de-DE", QuoteLanguage::german}, {"EN_us", QuoteLanguage::english},
        {"de", QuoteLanguage::german},    {"de-CH", QuoteLanguage::german},
        {"ja-JP", std::nullopt},          {"", std::nullopt},
        {"-en", QuoteLanguage::english},  {"deu", std::nullopt},
        {"--", std::nullopt},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(quoteLanguageFromCode(code), expected) << code;
}

TEST(QuoteStyle, GermanClosesWithEnglishOpeners) {
    EXPECT_EQ(QuoteStyle::forLanguage(QuoteLanguage::german), QuoteStyle::german);
    // Both are the same character, so the character alone does not tell whether it opens or
    // closes; the style does.
    EXPECT_EQ(QuoteStyle::german.doubleClose, QuoteStyle::english.doubleOpen);
    EXPECT_EQ(QuoteStyle::english.singleClose, QuoteStyle::english.apostrophe);
    EXPECT_EQ(QuoteStyle::straight.apostrophe, "'");
}

TEST(AppRuleJson, Reading) {
    struct Case {
        const char* json;
        std::optional<AppRule> expected;
    };
    const Case cases[] = {
        {R"({"quoteMode": "auto", "lockLanguage": false})", AppRule{}},
        {R"({"quoteMode": "off", "defaultLanguage": null, "lockLanguage": true})",
         AppRule{QuoteMode::off, std::nullopt, true}},
        {R"({"quoteMode": "alwaysCurly", "defaultLanguage": "en", "lockLanguage": true, "note": "x"})",
         AppRule{QuoteMode::alwaysCurly, QuoteLanguage::english, true}},
        {R"({"quoteMode": "auto"})", std::nullopt},
        {R"({"lockLanguage": false})", std::nullopt},
        {R"({"quoteMode": "Auto", "lockLanguage": false})", std::nullopt},
        {R"({"quoteMode": "auto", "defaultLanguage": "ja", "lockLanguage": false})", std::nullopt},
        {R"({"quoteMode": "auto", "lockLanguage": 0})", std::nullopt},
        {R"({"quoteMode": 1, "lockLanguage": false})", std::nullopt},
        {R"(["auto"])", std::nullopt},
    };
    for (const Case& c : cases) {
        auto rule = appRuleFromJson(Json::parse(c.json));
        if (c.expected) {
            ASSERT_TRUE(rule) << c.json << ": " << rule.error();
            EXPECT_EQ(*rule, *c.expected) << c.json;
        } else {
            EXPECT_FALSE(rule) << c.json;
        }
    }
}

TEST(AppRuleJson, WritingOmitsAnAbsentLanguage) {
    // The keys come out in alphabetical order, which makes the exact text comparable.
    EXPECT_EQ(dumpJson(toJson(AppRule{})), R"({"lockLanguage":false,"quoteMode":"auto"})");
    const AppRule english{QuoteMode::automatic, QuoteLanguage::english, false};
    EXPECT_EQ(toJson(english)["defaultLanguage"], "en");
    EXPECT_EQ(*appRuleFromJson(toJson(english)), english);
}

TEST(DecisionJson, UsesRawValuesAndNulls) {
    // A default decision keeps the text. Its absent language and source are written as null,
    // whereas a rule leaves the key out.
    Decision keep;
    EXPECT_EQ(dumpJson(toJson(keep)),
              R"({"codeSignals":[],"language":null,"languageSource":null,"output":{"kind":"keep"},"rule":"notAQuote"})");
    Decision rewrite{Decision::Output::rewrite(6, "‚Hallo‘"), Decision::Rule::curly,
                     QuoteLanguage::german, Decision::LanguageSource::detection,
                     {CodeSignal::codePunctuationBefore}};
    const Json json = toJson(rewrite);
    EXPECT_EQ(json["output"], (Json{{"kind", "rewrite"}, {"delete", 6}, {"insert", "‚Hallo‘"}}));
    EXPECT_EQ(json["codeSignals"][0], "codePunctuationBefore");
    EXPECT_EQ(json["language"], "de");
}
