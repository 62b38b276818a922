/*
 * Feeds sentences to the n-gram recognizer and checks the probabilities it reports per language
 * code. Parameterized suites cover clear sentences, very short texts and languages that must not
 * pass as German or English. The writer's-language suite goes through the language detector
 * instead, which picks from a given list of candidates. Single tests then fix the recognizer's
 * contract: limits on count and total, reset, independence of successive texts, the weight of the
 * last characters, and what is ignored or tolerated in the input. Most helpers build a new
 * recognizer per text, so tests of its state create their own and keep it.
 */
#include "core/LanguageDetector.h"
#include "recognizer/NgramRecognizer.h"
#include "tests/CaseName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace tavelle {
namespace {

// A language that is not reported counts as 0, so it fails a lower bound and passes an upper one.
double probability(const std::map<std::string, double>& hypotheses, const std::string& code) {
    auto found = hypotheses.find(code);
    return found == hypotheses.end() ? 0.0 : found->second;
}

// A new recognizer for each call, so no earlier text can influence the result. A language outside
// the first ten is missing from the map.
std::map<std::string, double> hypothesesOf(std::string_view text) {
    auto recognizer = makeNgramRecognizer();
    recognizer->processString(text);
    return recognizer->languageHypotheses(10);
}

struct Sample {
    const char* language;
    const char* text;
};

void PrintTo(const Sample& sample, std::ostream* out) {
    *out << sample.language << ": " << sample.text;
}

// The language and the sentence's first words: de_IchHabeGestern.
template <class Info> std::string sampleName(const Info& info) {
    // Takes up to three words. "Den Knoten" gives end 3 and drops 4 bytes, then finds no space, so
    // both minimums stop at the 6 bytes left and the loop ends on empty text.
    std::string words;
    std::string_view text = info.param.text;
    for (int count = 0; count < 3 && !text.empty(); ++count) {
        const size_t end = std::min(text.find(' '), text.size());
        words += std::string(text.substr(0, end)) + ' ';
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    // Test names must be unique within a suite, so two samples of one language need different
    // first words.
    return std::string(info.param.language) + '_' + tests::caseName(words);
}

class ClearSentence : public testing::TestWithParam<Sample> {};

TEST_P(ClearSentence, IsRecognizedConfidently) {
    const auto hypotheses = hypothesesOf(GetParam().text);
    // German and English must pass the short-text threshold; a third language needs to be
    // the clear first only, which keeps it far from passing as German or English.
    const std::string language = GetParam().language;
    const double needed = language == "de" || language == "en" ? 0.9 : 0.8;
    EXPECT_GE(probability(hypotheses, language), needed) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ClearSentence,
    testing::Values(
        Sample{"de", "Ich habe gestern mit meiner Schwester über den Urlaub gesprochen"},
        Sample{"de", "Die Datei konnte nicht geöffnet werden, weil sie schreibgeschützt ist."},
        Sample{"de", "Grüße aus München und vielen Dank für die schnelle Antwort"},
        Sample{"en", "I talked to my sister about the holiday yesterday"},
        Sample{"en", "The file could not be opened because it is read-only."},
        Sample{"en", "Thanks a lot for your quick answer, see you next week"},
        Sample{"fr", "Le fichier n'a pas pu être ouvert parce qu'il est en lecture seule."},
        Sample{"fr", "J'ai parlé avec ma sœur des vacances hier soir"}),
    [](const auto& info) { return sampleName(info); });

// Two or three frequent words are enough for the short-text threshold.
class FrequentWords : public testing::TestWithParam<Sample> {};

TEST_P(FrequentWords, AreRecognizedConfidently) {
    const auto hypotheses = hypothesesOf(GetParam().text);
    EXPECT_GE(probability(hypotheses, GetParam().language), 0.9) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Languages, FrequentWords,
                         testing::Values(Sample{"de", "Den Knoten"}, Sample{"de", "nicht gefunden"},
                                         Sample{"de", "wird nicht unterstützt"},
                                         Sample{"de", "Datei öffnen"}, Sample{"en", "the file"},
                                         Sample{"en", "could not open"},
                                         Sample{"en", "is not supported"},
                                         Sample{"en", "which is"}),
                         [](const auto& info) { return sampleName(info); });

// Third languages must not pass the thresholds that accept German or English.
class ThirdLanguage : public testing::TestWithParam<const char*> {};

TEST_P(ThirdLanguage, IsNeitherGermanNorEnglish) {
    const auto hypotheses = hypothesesOf(GetParam());
    // Below one half for each: text in another language may resemble German or English but must
    // not be mostly either.
    EXPECT_LT(probability(hypotheses, "de"), 0.5) << GetParam();
    EXPECT_LT(probability(hypotheses, "en"), 0.5) << GetParam();
}

// These samples carry no language code, so the first 24 bytes make the name and have to differ
// between them.
INSTANTIATE_TEST_SUITE_P(
    Languages, ThirdLanguage,
    testing::Values("Le fichier n'a pas pu être ouvert parce qu'il est en lecture seule.",
                    "Nous avons mangé une tarte aux pommes chez ma grand-mère",
                    "Het bestand kon niet worden geopend omdat het alleen-lezen is.",
                    "El archivo no se pudo abrir porque es de solo lectura."),
    [](const auto& info) { return tests::caseName(std::string_view(info.param).substr(0, 24)); });

// The end of an everyday sentence in each language, judged as the resolver asks for a writer
// of that language: among the language, German and English.
class WritersLanguage : public testing::TestWithParam<Sample> {};

std::vector<QuoteLanguage> writersLanguages(QuoteLanguage language) {
    // German and English are always candidates, so their writers get just the pair and no language
    // is listed twice. A French writer gets French, German and English.
    if (language == QuoteLanguage::german || language == QuoteLanguage::english)
        return {QuoteLanguage::german, QuoteLanguage::english};
    return {language, QuoteLanguage::german, QuoteLanguage::english};
}

TEST_P(WritersLanguage, IsRecognizedConfidently) {
    // The result is dereferenced at once, so each code in the sample list has to be a raw value of
    // QuoteLanguage.
    const QuoteLanguage language = *fromRawValue<QuoteLanguage>(GetParam().language);
    const auto detector = makeLanguageDetector();
    const LanguageGuess guess = detector->guess(GetParam().text, writersLanguages(language));
    EXPECT_EQ(guess.language, language) << GetParam().text;
    EXPECT_GE(guess.confidence, 0.9) << GetParam().text;
}

// A writer's third language must not take German or English text from them.
TEST_P(WritersLanguage, LeavesGermanAndEnglishAlone) {
    const QuoteLanguage language = *fromRawValue<QuoteLanguage>(GetParam().language);
    const auto detector = makeLanguageDetector();
    const auto candidates = writersLanguages(language);
    // The pairs take their arguments by value, which turns both literals into const char*. Without
    // that, their different lengths would give two types and the list would not compile.
    for (const auto& [expected, text] :
         {std::pair{QuoteLanguage::german, "fahren zusammen in die Stadt"},
          std::pair{QuoteLanguage::english, "going into town together"}}) {
        const LanguageGuess guess = detector->guess(text, candidates);
        EXPECT_EQ(guess.language, expected) << GetParam().language << ": " << text;
        EXPECT_GE(guess.confidence, 0.9) << GetParam().language << ": " << text;
    }
}

// Each sample runs through both tests of the suite: once with its own text, once as the writer of
// the two fixed German and English texts.
INSTANTIATE_TEST_SUITE_P(
    Languages, WritersLanguage,
    testing::Values(Sample{"de", "zusammen in die Stadt"}, Sample{"en", "going into town together"},
                    Sample{"fr", "allons ensemble en ville"}, Sample{"nl", "samen naar de stad"},
                    Sample{"da", "sammen ind til byen"}, Sample{"sv", "tillsammans in till stan"},
                    Sample{"es", "vamos juntos al centro"},
                    Sample{"it", "andiamo insieme in città"}, Sample{"af", "gaan saam stad toe"},
                    Sample{"pl", "jedziemy razem do miasta"},
                    Sample{"pt", "juntos para a cidade"}, Sample{"nb", "sammen inn til byen"},
                    Sample{"ca", "junts a la ciutat"}, Sample{"ro", "mergem împreună în oraș"},
                    Sample{"cs", "pojedeme spolu do města"},
                    Sample{"fi", "ja menemme yhdessä kaupunkiin"},
                    Sample{"id", "pergi bersama ke kota"},
                    Sample{"tr", "ve birlikte şehre gidiyoruz"},
                    Sample{"hu", "együtt megyünk a városba"}, Sample{"eo", "kune en la urbon"}),
    [](const auto& info) { return sampleName(info); });

TEST(NgramRecognizer, PooledLanguagesAreReportedAsUndetermined) {
    const auto hypotheses = hypothesesOf("Файл не может быть открыт, так как он только для чтения");
    // Russian is not reported under a code of its own; its share appears as "und". No reported
    // code may contain a hyphen.
    EXPECT_GT(probability(hypotheses, "und"), 0.9);
    for (const auto& [code, p] : hypotheses)
        EXPECT_EQ(code.find('-'), std::string::npos) << code;
}

TEST(NgramRecognizer, ShortGermanAndEnglish) {
    // Two words this short need only the right order of the two languages, not a threshold.
    EXPECT_GT(probability(hypothesesOf("und dann"), "de"),
              probability(hypothesesOf("und dann"), "en"));
    EXPECT_GT(probability(hypothesesOf("and then"), "en"),
              probability(hypothesesOf("and then"), "de"));
}

TEST(NgramRecognizer, ProbabilitiesAreAtMostOneInTotal) {
    const auto hypotheses = hypothesesOf("Das ist ein kurzer Satz");
    double total = 0;
    for (const auto& [code, p] : hypotheses) {
        EXPECT_GE(p, 0.0);
        total += p;
    }
    // The sum may stay below one, since languages past the limit are cut off. The small margin
    // absorbs rounding in the addition.
    EXPECT_LE(total, 1.0 + 1e-9);
    EXPECT_LE(hypotheses.size(), 10u);
    auto recognizer = makeNgramRecognizer();
    recognizer->processString("Das ist ein kurzer Satz");
    const auto two = recognizer->languageHypotheses(2);
    // The argument is an upper limit, not a promised count; the best language must survive the
    // cut.
    EXPECT_TRUE(two.size() == 1 || two.size() == 2);
    EXPECT_TRUE(two.contains("de"));
    EXPECT_TRUE(recognizer->languageHypotheses(0).empty());
}

TEST(NgramRecognizer, TextWithoutLettersHasNoHypotheses) {
    for (const char* text : {"", "   ", "1234 5678", "!?.,;:-()", "😀👍"})
        EXPECT_TRUE(hypothesesOf(text).empty()) << text;
}

TEST(NgramRecognizer, ResetForgetsTheText) {
    auto recognizer = makeNgramRecognizer();
    recognizer->processString("Ich habe gestern mit meiner Schwester gesprochen");
    // Without this the empty result after the reset would prove nothing.
    ASSERT_FALSE(recognizer->languageHypotheses(10).empty());
    recognizer->reset();
    EXPECT_TRUE(recognizer->languageHypotheses(10).empty());
}

TEST(NgramRecognizer, EachTextIsJudgedAlone) {
    auto recognizer = makeNgramRecognizer();
    recognizer->processString("Ich habe gestern mit meiner Schwester gesprochen");
    // No reset in between: a second text replaces the first. The maps are compared exactly, so the
    // result must equal that of a fresh recognizer to the last bit.
    recognizer->processString("I talked to my sister yesterday");
    const auto again = recognizer->languageHypotheses(10);
    EXPECT_EQ(again, hypothesesOf("I talked to my sister yesterday"));
}

TEST(NgramRecognizer, OnlyTheLastCharactersCount) {
    // The German sentence has 50 bytes and is repeated 40 times to 2000; the English one has 64
    // and is repeated 7 times to 448. Judged as a whole, German would outweigh English more than
    // four to one, so English wins only if the start is dropped.
    std::string text;
    while (text.size() < 2000)
        text += "Ich habe gestern mit meiner Schwester gesprochen. ";
    const std::string tail = " I talked to my sister about the holiday yesterday and we agreed";
    std::string english;
    while (english.size() < 400)
        english += tail;
    EXPECT_GT(probability(hypothesesOf(text + english), "en"), 0.9);
}

TEST(NgramRecognizer, CaseAndCompositionDoNotMatter) {
    const auto composed = hypothesesOf("Grüße aus Köln");
    // Here u and o are followed by the combining diaeresis U+0308. The literal is split before the
    // e, which would otherwise be read as another digit of the hex escape.
    const auto decomposed = hypothesesOf("Gru\xcc\x88\xc3\x9f"
                                         "e aus Ko\xcc\x88ln");
    const auto upper = hypothesesOf("GRÜSSE AUS KÖLN");
    EXPECT_NEAR(probability(composed, "de"), probability(decomposed, "de"), 1e-9);
    // Capitals spell ß as SS, so the letters differ from the other two texts and only the order of
    // the languages is compared.
    EXPECT_GT(probability(upper, "de"), probability(upper, "en"));
}

// Options, identifiers, paths and capitalised names are not words of a language: German text
// that names them is judged as the same text without them. Text in capitals only is words.
TEST(NgramRecognizer, CodeTokensAddNothing) {
    // Each pair holds the plain words and the same words with code mixed in. UNIX and FILE are
    // dropped because the words around them are in mixed case, unlike the text in capitals only of
    // the test before.
    const std::pair<const char*, const char*> cases[] = {
        {"Die Datei wird nicht gelöscht", "Die Datei --force-overwrite wird nicht gelöscht -f"},
        {"Die Datei wird nicht gelöscht", "Die Datei src/main.cc wird nicht gelöscht"},
        {"Die Datei wird nicht gelöscht", "Die Datei file_name wird nicht gelöscht, key=value"},
        {"Öffnen Sie das Fenster", "Öffnen Sie das SoupSocket Fenster eth0 user@host"},
        {"Öffnen Sie das Fenster", "Öffnen Sie das Fenster UNIX FILE"},
        {"the file is not removed", "the file is not removed \\\\server\\share --dry-run"},
    };
    // Exact equality: a skipped token may not even leave a trace at the borders of its neighbours.
    for (const auto& [words, withCode] : cases)
        EXPECT_EQ(hypothesesOf(withCode), hypothesesOf(words)) << withCode;
    // With nothing but such tokens, no words remain and the result is empty, as for text without
    // letters.
    for (const char* code : {"-x, --overlap-only", "SoupSocket eth0", "/usr/share/doc", "a_b=c"})
        EXPECT_TRUE(hypothesesOf(code).empty()) << code;
    // Hyphens and slashes of prose are words still.
    for (const char* prose : {"Ein-/Ausgabe", "- Datei öffnen", "Linux-Kernel"})
        EXPECT_FALSE(hypothesesOf(prose).empty()) << prose;
}

TEST(NgramRecognizer, AnyBytesAreSafe) {
    auto recognizer = makeNgramRecognizer();
    // Bytes that never occur in UTF-8, a lead byte cut off at the end, an encoded surrogate, a
    // value above U+10FFFF, an embedded null, a long run of continuation bytes and one huge word.
    // The explicit length 10 keeps the text after the null, which would end the string otherwise.
    const std::string samples[] = {
        std::string("\xff\xfe\xfd"),     std::string("abc\xc3"),
        std::string("\xed\xa0\x80 und"), std::string("\xf4\x90\x80\x80"),
        std::string("a\0b und so", 10),  std::string(5000, '\x80'),
        std::string(100000, 'a'),
    };
    for (const auto& sample : samples) {
        // One recognizer takes all the samples and the random rounds, so state damaged by one text
        // would show in the next.
        recognizer->processString(sample);
        double total = 0;
        for (const auto& [code, p] : recognizer->languageHypotheses(10))
            total += p;
        EXPECT_LE(total, 1.0 + 1e-9);
    }
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 random(7);
    // Drawn as int, since the standard does not allow character types for this distribution; the
    // cast below makes the byte.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 400);
    for (int round = 0; round < 2000; ++round) {
        // Lengths start at 0, so empty texts are among the rounds.
        std::string bytes(length(random), '\0');
        for (char& c : bytes)
            c = static_cast<char>(byte(random));
        recognizer->processString(bytes);
        for (const auto& [code, p] : recognizer->languageHypotheses(10)) {
            EXPECT_GE(p, 0.0);
            EXPECT_LE(p, 1.0);
        }
    }
}

} // namespace
} // namespace tavelle
