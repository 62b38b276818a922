/*
 * Tests how a language is picked for a text, and how the settings behind that choice are read from
 * and written to JSON. The resolver tests script a recognizer, pass it through a detector into a
 * resolver, and then call resolve with a text, a window and a time. A confident guess is reported
 * as detected and remembered for its window; later calls with an empty text show whether that
 * memory still holds or a fallback takes over. Settings must be set before the detection being
 * checked, because changed settings empty the memory.
 */
#include "core/LanguageResolver.h"

#include <gtest/gtest.h>

using namespace tavelle;

namespace {

// Answers with whatever the test scripted for the exact text it is given.
class ScriptedRecognizer : public LanguageRecognizer {
public:
    // The keys are texts as the detector passes them on, with curly quotes and guillemets already
    // turned into spaces.
    std::map<std::string, std::map<std::string, double>> answers;
    std::vector<std::string> processed;

    void reset() override { current_.clear(); }
    void processString(std::string_view text) override {
        current_ = text;
        processed.push_back(current_);
    }
    // The requested maximum is ignored and the whole scripted map comes back, including languages
    // the detector has to leave out.
    std::map<std::string, double> languageHypotheses(size_t) const override {
        auto found = answers.find(current_);
        return found == answers.end() ? std::map<std::string, double>{} : found->second;
    }

private:
    std::string current_;
};

// Keeps a plain pointer to the recognizer so tests can go on scripting it after the detector owns
// it. The order of the members matters: recognizer is initialised first, while owned still holds
// the object. Declared after resolver, it would be read from a moved-from pointer and be null.
struct Fixture {
    ScriptedRecognizer* recognizer;
    LanguageResolver resolver;

    Fixture() : Fixture(std::make_unique<ScriptedRecognizer>()) {}
    explicit Fixture(std::unique_ptr<ScriptedRecognizer> owned)
        : recognizer(owned.get()),
          resolver(DetectionSettings(), std::make_shared<LanguageDetector>(std::move(owned))) {}
};

// Sets only the window and the time in seconds. Calls that keep the default window read and write
// the same memory entry.
LanguageInputs at(double now, const char* window = "A") {
    LanguageInputs inputs;
    inputs.window = window;
    inputs.now = now;
    return inputs;
}

} // namespace

// Without a list of candidates only German and English count, and the recognizer's probability is
// passed on as it is: 0.55 against 0.40 stays 0.55 and is not turned into a share of 0.95.
TEST(LanguageDetector, Guess) {
    auto owned = std::make_unique<ScriptedRecognizer>();
    auto* recognizer = owned.get();
    LanguageDetector detector(std::move(owned));
    EXPECT_EQ(detector.guess(""), (LanguageGuess{QuoteLanguage::english, 0, 0}));
    recognizer->answers["12, 34!"] = {{"de", 0.9}};
    EXPECT_EQ(detector.guess("12, 34!").letters, 0u);
    recognizer->answers["a"] = {{"de", 0.55}, {"en", 0.40}};
    EXPECT_EQ(detector.guess("a"), (LanguageGuess{QuoteLanguage::german, 0.55, 1}));
    recognizer->answers["b"] = {{"de", 0.4}, {"en", 0.4}};
    EXPECT_EQ(detector.guess("b").language, QuoteLanguage::english);
    // French is no candidate here, so its 0.9 is dropped and English comes back with 0; the letter
    // still counts.
    recognizer->answers["c"] = {{"fr", 0.9}};
    EXPECT_EQ(detector.guess("c"), (LanguageGuess{QuoteLanguage::english, 0, 1}));
    // Letters are counted, not bytes: 5 and 6, although ü and ß take two bytes each in UTF-8.
    EXPECT_EQ(detector.guess("Grüße, Müller!").letters, 11u);
}

// A quote mark glued to an option or a name ("«--output", Tavelle's own opening) would hide
// it from the recognizer's filter of code tokens: the marks reach it as spaces.
TEST(LanguageDetector, QuoteMarksReachTheRecognizerAsSpaces) {
    auto owned = std::make_unique<ScriptedRecognizer>();
    auto* recognizer = owned.get();
    LanguageDetector detector(std::move(owned));
    // Of the two spaces before the second word, one stands for the closing guillemet and the other
    // was typed. With other spacing the lookup would find nothing.
    recognizer->answers[" --output  virker"] = {{"nb", 0.8}, {"en", 0.1}};
    const QuoteLanguage candidates[] = {QuoteLanguage::norwegianBokmal, QuoteLanguage::english};
    // Beyond German and English the probability becomes a share among the candidates, here about
    // 0.89. The 12 letters are 6 and 6; hyphens do not count.
    EXPECT_EQ(detector.guess("«--output» virker", candidates),
              (LanguageGuess{QuoteLanguage::norwegianBokmal, 0.8 / 0.9, 12}));
    // No answer is scripted, as only the text handed over matters. The curly apostrophe becomes a
    // space too, while straight quotes pass unchanged. Three spaces follow the first word: its
    // closing mark, the typed space and the next opening mark.
    detector.guess("„Wort“ ‚x‘ l’homme ‹a› \"b\" 'c'");
    EXPECT_EQ(recognizer->processed.back(), " Wort   x  l homme  a  \"b\" 'c'");
}

TEST(LanguageResolver, DetectionOnLastWordsThenParagraph) {
    Fixture f;
    // 7 letters at 0.95 pass the short-text test.
    f.recognizer->answers["Hallo du"] = {{"de", 0.95}};
    EXPECT_EQ(f.resolver.resolve("Hallo du", at(0)),
              (LanguageResolution{QuoteLanguage::german, LanguageSource::detected, 0.95}));
    // Detected in window A at time 0: still remembered.
    EXPECT_EQ(f.resolver.resolve("", at(10)).source, LanguageSource::sticky);

    // The last sentence has 12 letters at 0.7, not enough for so short a text; the whole paragraph
    // has 35 letters and passes with only 0.65. The 0.65 in the result shows which guess decided.
    // A detection also comes before the German still remembered for this window.
    const std::string paragraph = "Ein langer erster Satz hier. und dann kurz";
    f.recognizer->answers["und dann kurz"] = {{"de", 0.7}};
    f.recognizer->answers[paragraph] = {{"de", 0.65}};
    EXPECT_EQ(f.resolver.resolve(paragraph, at(0)),
              (LanguageResolution{QuoteLanguage::german, LanguageSource::detected, 0.65}));
}

TEST(LanguageResolver, FallbackCascade) {
    const std::string unclear = "Lorem ipsum dolor sit amet consectetur."; // 32 letters
    struct Case {
        const char* name;
        std::optional<QuoteLanguage> appDefault;
        std::optional<QuoteLanguage> fallback;
        std::vector<std::string> system;
        std::optional<QuoteLanguage> keyboard;
        bool useKeyboard;
        LanguageResolution expected;
    };
    const auto de = QuoteLanguage::german, en = QuoteLanguage::english;
    // The order here is application default, fallback setting, system languages, keyboard. With
    // the default languages only German and English qualify, so fr-FR is passed over. When nothing
    // fits, the answer is English and still carries the source systemLanguage, as in the row with
    // the keyboard switched off.
    const Case cases[] = {
        {"system languages in order",
         {},
         {},
         {"fr-FR", "de-DE"},
         {},
         true,
         {de, LanguageSource::systemLanguage, 0.2}},
        {"keyboard when no system language fits",
         {},
         {},
         {"fr-FR"},
         de,
         true,
         {de, LanguageSource::keyboardLayout, 0.2}},
        {"keyboard switched off",
         {},
         {},
         {"fr-FR"},
         de,
         false,
         {en, LanguageSource::systemLanguage, 0.2}},
        {"English system language beats the keyboard",
         {},
         {},
         {"en-US"},
         de,
         true,
         {en, LanguageSource::systemLanguage, 0.2}},
        {"app default first", de, en, {"en-US"}, {}, true, {de, LanguageSource::appDefault, 0.2}},
        {"fallback setting beats system",
         {},
         de,
         {"en-US"},
         en,
         true,
         {de, LanguageSource::fallbackSetting, 0.2}},
        {"upper-case system tag",
         {},
         {},
         {"DE_at"},
         {},
         true,
         {de, LanguageSource::systemLanguage, 0.2}},
    };
    for (const Case& c : cases) {
        Fixture f;
        // 0.2 is too low to detect English but is still passed on as the confidence, beside the
        // source of the fallback.
        f.recognizer->answers[unclear] = {{"en", 0.2}};
        DetectionSettings settings;
        settings.fallbackLanguage = c.fallback;
        settings.useKeyboardLayout = c.useKeyboard;
        f.resolver.setSettings(settings);
        LanguageInputs inputs = at(0);
        inputs.appDefault = c.appDefault;
        inputs.systemLanguages = c.system;
        inputs.keyboardLanguage = c.keyboard;
        EXPECT_EQ(f.resolver.resolve(unclear, inputs), c.expected) << c.name;
    }
}

// Where nothing else tells the language, a user who does not write English gets the first of
// their own languages, never English marks.
TEST(LanguageResolver, TheLastFallbackIsAmongTheUsersLanguages) {
    const auto fr = QuoteLanguage::french, nb = QuoteLanguage::norwegianBokmal,
               en = QuoteLanguage::english;
    struct Case {
        std::vector<std::string> languages;
        std::vector<std::string> system;
        std::optional<QuoteLanguage> keyboard;
        QuoteLanguage expected;
    };
    // In the first row system and keyboard both say English, which is not in the user's list, so
    // its first entry is taken. The source is systemLanguage even where the system's language was
    // not used.
    const Case cases[] = {
        {{"fr", "de"}, {"en-US"}, en, fr},
        {{"nb"}, {"en-US"}, {}, nb},
        {{"nb", "de"}, {"de-DE"}, {}, QuoteLanguage::german}, // the system's language still first
        {{"fr", "en"}, {"en-US"}, {}, en},                    // English is theirs: as before
        {{"fr", "de"}, {"sv-SE"}, nb, fr},                    // neither system nor keyboard theirs
    };
    for (const Case& c : cases) {
        Fixture f;
        DetectionSettings settings;
        settings.languages = c.languages;
        f.resolver.setSettings(settings);
        LanguageInputs inputs = at(0);
        inputs.systemLanguages = c.system;
        inputs.keyboardLanguage = c.keyboard;
        // An empty text gives no guess, so the confidence is absent rather than 0. The failure
        // message reads the front of both lists, so a new row needs an entry in each.
        EXPECT_EQ(f.resolver.resolve("", inputs),
                  (LanguageResolution{c.expected, LanguageSource::systemLanguage, {}}))
            << c.languages.front() << " on " << c.system.front();
    }
}

// Six letters are too few for a confidence to be reported: it is absent, not 0.5.
TEST(LanguageResolver, ParagraphConfidenceNeedsEnoughLetters) {
    Fixture f;
    f.recognizer->answers["kurz da"] = {{"de", 0.5}};
    EXPECT_EQ(f.resolver.resolve("kurz da", at(0)).confidence, std::nullopt);
}

TEST(LanguageResolver, WindowMemoryAges) {
    Fixture f;
    f.recognizer->answers["Guten Morgen"] = {{"de", 0.99}};
    f.resolver.resolve("Guten Morgen", at(0));
    // The application default tells the outcomes apart: sticky wins while the memory holds, and
    // appDefault shows once it does not.
    LanguageInputs later = at(599);
    later.appDefault = QuoteLanguage::english;
    EXPECT_EQ(f.resolver.resolve("", later).source, LanguageSource::sticky);
    // The limit is inclusive: an age of exactly 600 seconds still counts.
    later.now = 600;
    EXPECT_EQ(f.resolver.resolve("", later).source, LanguageSource::sticky);
    later.now = 601;
    EXPECT_EQ(f.resolver.resolve("", later).source, LanguageSource::appDefault);
    // A clock set back counts as fresh.
    later.now = -5;
    EXPECT_EQ(f.resolver.resolve("", later).source, LanguageSource::sticky);

    // A detection elsewhere drops entries that are too old, in every window.
    f.resolver.resolve("Guten Morgen", at(700, "B"));
    // Window A was detected at 0 and was 700 seconds old when B was detected, so it was removed.
    // Without that, the clock set back to 100 would make it look 100 seconds old and sticky again.
    later.now = 100;
    EXPECT_EQ(f.resolver.resolve("", later).source, LanguageSource::appDefault);
}

TEST(LanguageResolver, StickyZeroSecondsAndSettingsChanges) {
    Fixture f;
    DetectionSettings settings;
    // Zero does not switch the memory off: an age of exactly 0 is still within the limit, a
    // millisecond more is not.
    settings.stickySeconds = 0;
    f.resolver.setSettings(settings);
    f.recognizer->answers["Guten Morgen"] = {{"de", 0.99}};
    f.resolver.resolve("Guten Morgen", at(5));
    EXPECT_EQ(f.resolver.resolve("", at(5)).source, LanguageSource::sticky);
    EXPECT_NE(f.resolver.resolve("", at(5.001)).source, LanguageSource::sticky);

    f.resolver.resolve("Guten Morgen", at(5));
    f.resolver.setSettings(settings); // equal: memory stays
    EXPECT_EQ(f.resolver.resolve("", at(5)).source, LanguageSource::sticky);
    settings.keepsDebugLog = true; // any difference empties it
    f.resolver.setSettings(settings);
    EXPECT_NE(f.resolver.resolve("", at(5)).source, LanguageSource::sticky);
}

// A stream of distinct windows (the context reader's keys, or names a caller makes up) keeps
// the memory bounded: the least recently detected windows go first.
TEST(LanguageResolver, WindowMemoryIsBoundedDroppingTheOldest) {
    constexpr size_t limit = LanguageResolver::windowLimit;
    Fixture f;
    f.recognizer->answers["Guten Morgen"] = {{"de", 0.99}};
    const auto window = [](size_t i) { return "window " + std::to_string(i); };
    // The detections share time 1, so age cannot decide which window goes first, only the order of
    // detection can. The temporary name lives until the statement ends, which keeps its pointer
    // valid through resolve.
    const auto detect = [&](size_t i) {
        f.resolver.resolve("Guten Morgen", at(1, window(i).c_str()));
    };
    // Asks with an empty text, so nothing is detected and asking adds no window. Otherwise the
    // last loop would push out windows it has yet to ask about.
    const auto isSticky = [&](size_t i) {
        return f.resolver.resolve("", at(2, window(i).c_str())).source == LanguageSource::sticky;
    };
    for (size_t i = 0; i < limit; ++i)
        detect(i);
    EXPECT_TRUE(isSticky(0));
    detect(0); // detected again: now the most recent
    // One window too many. Window 0 was just renewed, so window 1 is now the oldest and has to go.
    detect(limit);
    EXPECT_TRUE(isSticky(0));
    EXPECT_FALSE(isSticky(1));
    EXPECT_TRUE(isSticky(2));
    EXPECT_TRUE(isSticky(limit));

    for (size_t i = limit + 1; i < 4 * limit; ++i) {
        detect(i);
        ASSERT_LE(f.resolver.rememberedWindows(), limit);
    }
    // As many windows as the limit allows remain, the last ones detected. With a limit of 4, for
    // example, windows 0 to 15 were detected and 12 to 15 are left.
    for (size_t i = 0; i < 4 * limit; ++i)
        ASSERT_EQ(isSticky(i), i >= 3 * limit) << i;
}

TEST(LanguageResolver, LongWindowNamesAreKeptShortAndApart) {
    Fixture f;
    f.recognizer->answers["Guten Morgen"] = {{"de", 0.99}};
    f.recognizer->answers["Good morning"] = {{"en", 0.99}};
    // Both names share these 1,048,576 bytes and differ only in their last one. Keys made by
    // cutting names short would be equal, and the second detection would overwrite the first.
    const std::string common(1 << 20, 'w');
    LanguageInputs first = at(1);
    first.window = common + "1";
    LanguageInputs second = at(1);
    second.window = common + "2";
    f.resolver.resolve("Guten Morgen", first);
    f.resolver.resolve("Good morning", second);
    EXPECT_LE(f.resolver.rememberedKeyBytes(), 2 * LanguageResolver::keyLimit);
    EXPECT_EQ(f.resolver.resolve("", first),
              (LanguageResolution{QuoteLanguage::german, LanguageSource::sticky, std::nullopt}));
    EXPECT_EQ(f.resolver.resolve("", second),
              (LanguageResolution{QuoteLanguage::english, LanguageSource::sticky, std::nullopt}));
    // A name just at the limit is its own key; one byte more is not mistaken for it.
    LanguageInputs atLimit = at(1);
    atLimit.window = std::string(LanguageResolver::keyLimit, 'k');
    f.resolver.resolve("Guten Morgen", atLimit);
    // Cut to keyLimit bytes, this name would equal the one just stored and come back as sticky.
    LanguageInputs overLimit = at(1);
    overLimit.window = atLimit.window + "k";
    EXPECT_NE(f.resolver.resolve("", overLimit).source, LanguageSource::sticky);
    EXPECT_EQ(f.resolver.resolve("", atLimit).source, LanguageSource::sticky);

    for (int i = 0; i < 300; ++i) {
        LanguageInputs inputs = at(1);
        inputs.window = common + std::to_string(i);
        f.resolver.resolve("Guten Morgen", inputs);
    }
    EXPECT_LE(f.resolver.rememberedKeyBytes(),
              LanguageResolver::windowLimit * LanguageResolver::keyLimit);
}

// Only the members present replace the defaults. A null counts as absent and an unknown member is
// ignored, but a known member with a wrong type or value makes the whole reading fail.
TEST(DetectionSettingsJson, ReadingAndWriting) {
    EXPECT_EQ(*detectionSettingsFromJson(Json::object()), DetectionSettings());
    DetectionSettings sticky;
    sticky.stickySeconds = 300;
    EXPECT_EQ(*detectionSettingsFromJson(Json::parse(R"({"stickySeconds": 300})")), sticky);
    EXPECT_EQ(*detectionSettingsFromJson(Json::parse(R"({"minimumLetters": null, "x": 1})")),
              DetectionSettings());
    for (const char* bad : {R"({"minimumLetters": "20"})", R"({"fallbackLanguage": "ja"})",
                            R"({"useKeyboardLayout": 1})", R"({"minimumLetters": 2.5})",
                            R"({"minimumLetters": 1e300})", R"([])"})
        EXPECT_FALSE(detectionSettingsFromJson(Json::parse(bad))) << bad;

    const Json defaults = toJson(DetectionSettings());
    EXPECT_EQ(defaults.size(), 7u);
    EXPECT_FALSE(defaults.contains("fallbackLanguage"));
    DetectionSettings german;
    german.fallbackLanguage = QuoteLanguage::german;
    EXPECT_EQ(toJson(german)["fallbackLanguage"], "de");
    EXPECT_EQ(*detectionSettingsFromJson(toJson(german)), german);
}

// Whole numbers are read exactly: one outside the 32-bit range is refused however the JSON
// reader stores it (signed, unsigned or as a floating-point number).
TEST(DetectionSettingsJson, WholeNumbersOutsideTheRangeAreRefused) {
    struct Case {
        const char* number;
        std::optional<int> read; // nullopt: a decoding error
    };
    // Cut to 32 bits, 4294967296 would turn into 0 and 4294967295 into -1, both plausible values.
    // A number written with a decimal point is accepted when it is whole and in range, so 30.0
    // reads as 30.
    const Case cases[] = {
        {"0", 0},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967295", std::nullopt},
        {"4294967296", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"30.0", 30},
        {"2147483648.0", std::nullopt},
        {"1.8446744073709552e19", std::nullopt},
        {"-4294967295.0", std::nullopt},
    };
    for (const Case& c : cases) {
        for (const char* member : {"minimumLetters", "shortTextMinimumLetters"}) {
            SCOPED_TRACE(std::string(member) + " = " + c.number);
            const auto read = detectionSettingsFromJson(
                Json::parse(std::string("{\"") + member + "\": " + c.number + "}"));
            // An ASSERT, because it ends the test on a mismatch: below, read is dereferenced only
            // when it holds a value.
            ASSERT_EQ(static_cast<bool>(read), c.read.has_value());
            if (c.read) {
                EXPECT_EQ(std::string(member) == "minimumLetters" ? read->minimumLetters
                                                                  : read->shortTextMinimumLetters,
                          *c.read);
            }
        }
    }
}

// Only the user's languages are recognised, and only theirs come from the system and the
// keyboard; the application's and the user's own choices may name any language.
TEST(LanguageResolver, TheUsersLanguagesAreTheCandidates) {
    const auto de = QuoteLanguage::german, en = QuoteLanguage::english,
               fr = QuoteLanguage::french, nl = QuoteLanguage::dutch,
               pl = QuoteLanguage::polish;
    const std::string french = "Il a dit bonjour à tout le monde hier soir"; // 34 letters
    const std::string unclear = "Lorem ipsum dolor sit amet consectetur.";
    struct Case {
        const char* name;
        std::vector<std::string> languages;
        std::string text;
        std::vector<std::string> system;
        std::optional<QuoteLanguage> keyboard;
        std::optional<QuoteLanguage> fallback;
        LanguageResolution expected;
    };
    // In the first row Dutch is no candidate, so French gets 0.8 / 0.9. In the second only French
    // has an answer among the candidates, so its share is 0.7 / 0.7 = 1.0. The unclear text gives
    // two candidates 0.2 each, a share of 0.5, which is too low to detect; with German and English
    // alone the plain 0.2 is reported instead.
    const Case cases[] = {
        // Beyond German and English the guess is weighed among the user's languages.
        {"French among them", {"fr", "en"}, french, {}, {}, {},
         {fr, LanguageSource::detected, 0.8 / (0.8 + 0.1)}},
        {"Dutch outranks French but is not theirs", {"fr", "en"}, french + " ", {}, {}, {},
         {fr, LanguageSource::detected, 1.0}},
        {"German and English only", {}, french, {}, {}, {},
         {en, LanguageSource::systemLanguage, 0.1}},
        {"the system's first language of theirs", {"pl", "de", "en"}, unclear,
         {"fr-FR", "pl-PL"}, {}, {}, {pl, LanguageSource::systemLanguage, 0.5}},
        {"a keyboard of theirs", {"fr", "en"}, unclear, {"ja-JP"}, fr, {},
         {fr, LanguageSource::keyboardLayout, 0.5}},
        {"a keyboard not of theirs", {"de", "en"}, unclear, {"ja-JP"}, fr, {},
         {en, LanguageSource::systemLanguage, 0.2}},
        // A layout made for another of their languages says more than an English system.
        {"a keyboard of theirs before an English system", {"en", "de", "fr"}, unclear,
         {"en-US"}, fr, {}, {fr, LanguageSource::keyboardLayout, 0.5}},
        {"a German keyboard after an English system", {"en", "de", "fr"}, unclear, {"en-US"},
         de, {}, {en, LanguageSource::systemLanguage, 0.5}},
        {"an unsure-language before the keyboard", {"en", "de", "fr"}, unclear, {"en-US"}, fr,
         de, {de, LanguageSource::fallbackSetting, 0.5}},
        {"an unsure-language of any kind", {}, unclear, {}, {}, nl,
         {nl, LanguageSource::fallbackSetting, 0.2}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.recognizer->answers[french] = {{"fr", 0.8}, {"en", 0.1}, {"nl", 0.05}};
        f.recognizer->answers[french + " "] = {{"nl", 0.85}, {"fr", 0.7}};
        f.recognizer->answers[unclear] = {{"en", 0.2}, {"fr", 0.2}, {"pl", 0.2}};
        DetectionSettings settings;
        settings.languages = c.languages;
        settings.fallbackLanguage = c.fallback;
        f.resolver.setSettings(settings);
        LanguageInputs inputs = at(0);
        inputs.systemLanguages = c.system;
        inputs.keyboardLanguage = c.keyboard;
        EXPECT_EQ(f.resolver.resolve(c.text, inputs), c.expected) << c.name;
    }
}

TEST(LanguageDetector, AmongMoreLanguagesTheGuessIsWeighedAmongThem) {
    auto owned = std::make_unique<ScriptedRecognizer>();
    auto* recognizer = owned.get();
    LanguageDetector detector(std::move(owned));
    recognizer->answers["Goeie more"] = {{"nl", 0.7}, {"af", 0.2}, {"en", 0.05}};
    const QuoteLanguage afrikaans[] = {QuoteLanguage::afrikaans, QuoteLanguage::german,
                                       QuoteLanguage::english};
    EXPECT_EQ(detector.guess("Goeie more", afrikaans),
              (LanguageGuess{QuoteLanguage::afrikaans, 0.2 / (0.2 + 0.05), 9}));
    // German and English alone keep the recognizer's probability.
    EXPECT_EQ(detector.guess("Goeie more"), (LanguageGuess{QuoteLanguage::english, 0.05, 9}));
    // The only candidate has no hypothesis, so the sum of probabilities is 0. The guess must then
    // be a plain 0 and name the candidate, not English.
    const QuoteLanguage none[] = {QuoteLanguage::french};
    EXPECT_EQ(detector.guess("Goeie more", none), (LanguageGuess{QuoteLanguage::french, 0, 9}));
}

TEST(DetectionSettingsJson, TheUsersLanguages) {
    DetectionSettings settings;
    settings.languages = {"fr-CH", "de", "en"};
    const Json json = toJson(settings);
    EXPECT_EQ(json.at("languages"), Json::parse(R"(["fr-CH", "de", "en"])"));
    EXPECT_EQ(*detectionSettingsFromJson(json), settings);
    // One unsupported code refuses the whole list here, while effectiveLanguages below just drops
    // ja-JP from the system's languages.
    for (const char* bad : {R"({"languages": "fr"})", R"({"languages": ["fr", "ja"]})",
                            R"({"languages": [1]})"})
        EXPECT_FALSE(detectionSettingsFromJson(Json::parse(bad))) << bad;

    // Without a list of the user's own, the system's languages are used: ja-JP is dropped, fr-CA
    // gives way to the earlier fr-FR as both are French, and German is added at the end. The
    // user's own list is taken as it is, with nothing added.
    EXPECT_EQ(effectiveLanguages({}, {"fr-FR", "ja-JP", "en-GB", "fr-CA"}),
              (std::vector<std::string>{"fr-FR", "en-GB", "de"}));
    EXPECT_EQ(effectiveLanguages({}, {}), (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(effectiveLanguages({"pl"}, {"fr-FR"}), std::vector<std::string>{"pl"});
}
