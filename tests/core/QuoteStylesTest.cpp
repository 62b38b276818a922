/*
 * Checks which quote marks a language or region gets and how the engine places them. The typing
 * tests feed keys one by one into a pretend text field and apply the engine's decision after each,
 * so an early decision becomes the context of the later ones; only the final field is compared.
 * Other tests ask for a single decision on a text that already holds an opening mark, to see which
 * language closes it. The last test takes back a mark together with its space.
 */
#include "core/FollowUp.h"
#include "core/QuoteEngine.h"
#include "core/QuoteStyles.h"
#include "core/Unicode.h"

#include <gtest/gtest.h>

#include <span>

using namespace tavelle;
using Output = Decision::Output;
using L = QuoteLanguage;

namespace {

// Types `keys` into an empty field through the engine, as the key tap does: every character
// typed so far may be rewritten.
std::string typeThrough(const QuoteEngine& engine, std::string_view keys, L detected) {
    std::string field;
    // Splits the keys into whole characters, so a letter of several bytes such as ü arrives as one
    // key.
    const SegmentedText characters(keys);
    for (size_t i = 0; i < characters.size(); ++i) {
        const std::string_view key = characters.character(i);
        AppContext context;
        context.detectedLanguage = detected;
        context.rewritableCharacters = static_cast<int>(SegmentedText(field).size());
        const Decision decision = engine.decide(key, field, context);
        switch (decision.output.kind) {
        case Output::Kind::keep:
            field += key;
            break;
        case Output::Kind::replace:
            field += decision.output.character;
            break;
        // The insert stands for the typed key too, so the key is not appended as well. When a
        // French closing mark follows a typed space, deleting 1 and inserting the narrow no-break
        // space and » leaves no ordinary space behind. Cutting by characters, not bytes, keeps
        // marks of several bytes whole.
        case Output::Kind::rewrite: {
            const SegmentedText before(field);
            field = std::string(before.slice(0, before.size() - decision.output.deleteCount)) +
                    decision.output.insert;
            break;
        }
        }
    }
    return field;
}

// Keys typed in one language into an empty field, with the styles of `code`.
struct TypedCase {
    // code chooses the marks, region included, while language is what the engine is told was
    // detected. The rows for pt-PT and pt-BR share a language and differ only in code.
    const char* code;
    L language;
    const char* typed;
    const char* expected;
};

// Each case gets an engine that knows one style only, so no other language's marks can take part
// in the pairing.
void expectTypedThrough(std::span<const TypedCase> cases) {
    for (const TypedCase& c : cases) {
        const QuoteEngine engine(CodeCheckTuning::standard(), QuoteStyles({c.code}));
        EXPECT_EQ(typeThrough(engine, c.typed, c.language), c.expected) << c.code << ": " << c.typed;
    }
}

} // namespace

TEST(QuoteStyles, EachLanguageAndRegionHasItsMarks) {
    struct Case {
        const char* code;
        const char* marks; // double open, double close, single open, single close
    };
    // The region can change the marks: de-CH uses guillemets and pt-PT differs from pt-BR, while
    // de_AT, written with an underscore, gets the same marks as de. Swedish and Finnish open and
    // close with the same mark, so there the mark alone does not tell which of the two it is.
    const Case cases[] = {
        {"de", "„“‚‘"},    {"de-CH", "«»‹›"}, {"de_AT", "„“‚‘"}, {"en", "“”‘’"},
        {"en-GB", "“”‘’"}, {"fr", "«»‹›"},    {"fr-CH", "«»‹›"}, {"nl", "“”‘’"},
        {"da", "“”‘’"},    {"sv", "””’’"},    {"fi", "””’’"},    {"es", "«»‘’"},
        {"it", "«»‘’"},    {"ca", "«»‘’"},    {"pl", "„”‚’"},    {"ro", "„”‚’"},
        {"hu", "„”‚’"},    {"cs", "„“‚‘"},    {"pt-PT", "«»‘’"}, {"pt-BR", "“”‘’"},
        {"nb", "«»‘’"},    {"af", "“”‘’"},    {"id", "“”‘’"},    {"tr", "“”‘’"},
        {"eo", "“”‘’"},
    };
    for (const Case& c : cases) {
        const QuoteStyles styles({c.code});
        // An ASSERT, because the next line reads the first language and needs it to exist.
        ASSERT_EQ(styles.languages().size(), 1u) << c.code;
        const QuoteStyle& s = styles.of(styles.languages()[0]);
        EXPECT_EQ(std::string(s.doubleOpen) + std::string(s.doubleClose) +
                      std::string(s.singleOpen) + std::string(s.singleClose),
                  c.marks)
            << c.code;
        EXPECT_EQ(s.apostrophe, "’") << c.code;
        // Only French outside Switzerland spaces its guillemets.
        EXPECT_EQ(s.innerSpace, std::string_view(c.code) == "fr" ? "\u202F" : "") << c.code;
    }
    EXPECT_EQ(QuoteStyle::forLanguage(L::german), QuoteStyle::german);
    EXPECT_EQ(QuoteStyle::forLanguage(L::english), QuoteStyle::english);
    // Codes without a style are dropped; when none is left, German and English take their place.
    EXPECT_EQ(QuoteStyles(std::vector<std::string>{"xx", "ja"}).languages(),
              (std::vector{L::german, L::english}));
}

// Opening, closing, apostrophe, the pairing rewrite and nesting, per style, typed key by key.
TEST(QuoteStyles, EveryStylePlacesItsQuotes) {
    // The keys hold straight quotes, so an apostrophe as in ging's and a single closing quote as
    // in 'du' arrive as the same key and must be told apart by what surrounds them. The second
    // French row types a space before the closing quote: the narrow no-break space replaces it and
    // does not stand beside it.
    const TypedCase cases[] = {
        {"de", L::german, R"(Er sagte "Hallo 'du'" und ging's an.)",
         "Er sagte „Hallo ‚du‘“ und ging’s an."},
        {"en", L::english, R"(She said "it's 'fine'" today.)",
         "She said “it’s ‘fine’” today."},
        {"fr", L::french, R"(Il a dit "l'homme 'oui'" hier.)",
         "Il a dit «\u202Fl’homme ‹oui›\u202F» hier."},
        {"fr", L::french, R"("Bonjour ")", "«\u202FBonjour\u202F»"},
        {"fr-CH", L::french, R"(Il a dit "Grüezi 'oui'".)", "Il a dit «Grüezi ‹oui›»."},
        {"de-CH", L::german, R"(Er sagte "Grüezi 'du'".)", "Er sagte «Grüezi ‹du›»."},
        {"sv", L::swedish, R"(Han sa "hej 'du'" och gick.)", "Han sa ”hej ’du’” och gick."},
        {"fi", L::finnish, R"(Hän sanoi "hei" ja 'moi'.)", "Hän sanoi ”hei” ja ’moi’."},
        {"pl", L::polish, R"(Powiedział "dzień 'dobry'" i wyszedł.)",
         "Powiedział „dzień ‚dobry’” i wyszedł."},
        {"hu", L::hungarian, R"(Azt mondta: "jó 'reggelt'".)", "Azt mondta: „jó ‚reggelt’”."},
        {"ro", L::romanian, R"(A spus "bună" și 'da'.)", "A spus „bună” și ‚da’."},
        {"cs", L::czech, R"(Řekl "ahoj 'ty'" a šel.)", "Řekl „ahoj ‚ty‘“ a šel."},
        {"es", L::spanish, R"(Dijo "hola 'amigo'" y se fue.)", "Dijo «hola ‘amigo’» y se fue."},
        {"it", L::italian, R"(Ha detto "ciao" e l'ha 'fatto'.)",
         "Ha detto «ciao» e l’ha ‘fatto’."},
        {"pt-PT", L::portuguese, R"(Disse "olá" e 'sim'.)", "Disse «olá» e ‘sim’."},
        {"pt-BR", L::portuguese, R"(Disse "olá" e 'sim'.)", "Disse “olá” e ‘sim’."},
        {"nl", L::dutch, R"(Hij zei "hallo 'jij'" en ging.)", "Hij zei “hallo ‘jij’” en ging."},
        {"nb", L::norwegianBokmal, R"(Han sa "hei 'du'".)", "Han sa «hei ‘du’»."},
    };
    expectTypedThrough(cases);
}

// A compound whose second part is quoted (SELinux-«grensesnittene», kanal-«operatører»)
// opens after its hyphen in every language but English, which closes there as before.
TEST(QuoteStyles, ACompoundOpensAfterItsHyphen) {
    // The last rows isolate the choice: on the same word and hyphen, Dutch gives an opening mark
    // and English a closing one, though both use “ and ”.
    const TypedCase cases[] = {
        {"nb", L::norwegianBokmal, R"(SELinux-"grensesnittene" er)",
         "SELinux-«grensesnittene» er"},
        {"es", L::spanish, R"(un .diff.gz-"parche" y)", "un .diff.gz-«parche» y"},
        {"fr", L::french, R"(le SELinux-"module")", "le SELinux-«\u202Fmodule\u202F»"},
        {"pt-PT", L::portuguese, R"(o kernel-"Linux")", "o kernel-«Linux»"},
        {"pl", L::polish, R"(jądro Linux-"a")", "jądro Linux-„a”"},
        // A quote of the style open: the hyphen ends its words ("pre-" and "post-").
        {"nb", L::norwegianBokmal, R"("pre-" og "post-")", "«pre-» og «post-»"},
        {"sv", L::swedish, R"(en SELinux-"modul")", "en SELinux-”modul”"},
        // The English marks open there too where another language writes them (Danish,
        // Dutch, Indonesian); English keeps closing.
        {"da", L::danish, R"(en system-"trust")", "en system-“trust”"},
        {"id", L::indonesian, R"(perlu mem-"purge" paket)", "perlu mem-“purge” paket"},
        {"nl", L::dutch, R"(USB-"interfaceapparaten")", "USB-“interfaceapparaten”"},
        {"nl", L::dutch, R"(de so-")", "de so-“"},
        {"en", L::english, R"(the so-")", "the so-”"},
    };
    expectTypedThrough(cases);
}

// A quoted link, a quote of marks alone, an option's value and a quote after an elided
// article pair in every style, spaced French guillemets included.
TEST(QuoteStyles, QuotesAroundLinksMarksAndElisionsPair) {
    // After an elided article, as in l'"adresse", the first key becomes an apostrophe and the next
    // one opens a quote; the apostrophe must not be paired with it. One Swedish row uses the
    // delimiter x because its text contains a parenthesis followed by a quote, which would end a
    // plain raw string early.
    const TypedCase cases[] = {
        {"es", L::spanish, R"(Crea un enlace "ftp://".)", "Crea un enlace «ftp://»."},
        {"pl", L::polish, R"(postać "file:///C:/x#y".)", "postać „file:///C:/x#y”."},
        {"fr", L::french, R"(voir "http://example.com".)",
         "voir «\u202Fhttp://example.com\u202F»."},
        {"es", L::spanish, R"(uno de apertura "(".)", "uno de apertura «(»."},
        {"hu", L::hungarian, R"(tömb "{" és "}" jel)", "tömb „{” és „}” jel"},
        {"cs", L::czech, R"(závorku "(", přidá)", "závorku „(“, přidá"},
        {"nb", L::norwegianBokmal, R"(Ingen treff på "\\{{")", R"(Ingen treff på «\\{{»)"},
        {"fr", L::french, R"(se nomme "/", on)", "se nomme «\u202F/\u202F», on"},
        {"sv", L::swedish, R"x(parenteser "(" och ")")x", "parenteser ”(” och ”)”"},
        {"es", L::spanish, R"(el carácter '(' abre)", "el carácter ‘(’ abre"},
        {"fr", L::french, R"(le signe '{' ouvre)", "le signe ‹{› ouvre"},
        {"nb", L::norwegianBokmal, R"(--color="auto")", "--color=«auto»"},
        {"fr", L::french, R"(C'est l'"adresse")", "C’est l’«\u202Fadresse\u202F»"},
        {"it", L::italian, R"(dell'"arte")", "dell’«arte»"},
        {"ca", L::catalan, R"("l'home" i l'"adreça")", "«l’home» i l’«adreça»"},
    };
    expectTypedThrough(cases);
}

TEST(QuoteStyles, GermanAndEnglishTypeAsBefore) {
    // No expected text is written out: an engine with five styles must give the same result as the
    // default one, so adding styles for other languages cannot change how these keys come out in
    // German or English.
    const char* const typed[] = {R"(Er sagte "Hallo" und 'x' don't "a/" '80s)",
                                 R"(He said:"Hi" Linux-"Kernel" "docs/" 'src/main/')"};
    for (L language : {L::german, L::english})
        for (const char* keys : typed)
            EXPECT_EQ(typeThrough(QuoteEngine(CodeCheckTuning::standard(),
                                              QuoteStyles({"fr", "sv", "pl", "de", "en"})),
                                  keys, language),
                      typeThrough(QuoteEngine(), keys, language))
                << keys;
}

// A quote closes in the language it opened in, also where the marks of two languages meet.
TEST(QuoteStyles, TheOpeningsLanguageClosesIt) {
    struct Case {
        std::vector<std::string> codes;
        const char* before;
        L detected;
        Output output;
        std::optional<L> language;
    };
    // In the first row ” closes in English but opens in Swedish, so it counts as an open quote and
    // Swedish closes it although English was detected. French puts its narrow no-break space
    // before the mark; after a typed space the decision becomes a rewrite that deletes that 1
    // character. Polish and German share „, and there the detected language decides between ” and
    // “.
    const Case cases[] = {
        {{"sv", "en"}, "Han sa ”Hello world", L::english, Output::replace("”"), L::swedish},
        {{"fr", "en"}, "Il a dit «\u202FHello world", L::english, Output::replace("\u202F»"),
         L::french},
        {{"fr", "en"}, "Il a dit «\u202FHello ", L::english, Output::rewrite(1, "\u202F»"),
         L::french},
        {{"en", "fr"}, "He said “Bonjour", L::french, Output::replace("”"), L::english},
        // Polish and German open alike: the detected language owns the opening.
        {{"pl", "de"}, "Sagte „Hallo", L::german, Output::replace("“"), L::german},
        {{"pl", "de"}, "Powiedział „Dzień", L::polish, Output::replace("”"), L::polish},
        {{"cs", "en"}, "Řekl „Hello", L::english, Output::replace("“"), L::czech},
    };
    for (const Case& c : cases) {
        const QuoteEngine engine(CodeCheckTuning::standard(), QuoteStyles(c.codes));
        AppContext context;
        context.detectedLanguage = c.detected;
        context.rewritableCharacters = 300;
        const Decision decision = engine.decide("\"", c.before, context);
        EXPECT_EQ(decision.output, c.output) << c.before;
        EXPECT_EQ(decision.language, c.language) << c.before;
    }
}

// Where languages share the opening mark („), the one the caller typed it in closes it.
TEST(QuoteStyles, TheLanguageAnOpeningWasTypedInClosesIt) {
    struct Case {
        std::optional<L> opening;
        Output output;
        L language;
    };
    const Case cases[] = {
        {L::hungarian, Output::replace("”"), L::hungarian},
        {L::czech, Output::replace("“"), L::czech},
        {{}, Output::replace("“"), L::german},            // unknown: the first that opens so
        {L::french, Output::replace("“"), L::german},     // not the mark it types: ignored
        {L::english, Output::replace("“"), L::german},
    };
    // The order of the codes matters: German stands before Hungarian and Czech, so it is the first
    // to open with „ when the opening's language is unknown or ignored.
    const QuoteEngine engine(CodeCheckTuning::standard(),
                             QuoteStyles({"en", "de", "hu", "cs", "fr"}));
    for (const Case& c : cases) {
        AppContext context;
        // English does not open with „, so the detected language cannot claim the opening, and
        // openingLanguage or the order of the codes has to decide.
        context.detectedLanguage = L::english;
        context.openingLanguage = c.opening;
        const Decision decision = engine.decide("\"", "A program véget ér. A „Sub Main", context);
        EXPECT_EQ(decision.output, c.output);
        EXPECT_EQ(decision.language, c.language);
    }
}

// edited is told what was removed, which key was typed and what was put in. Taking it back deletes
// the 2 inserted characters, mark and narrow no-break space, and restores the straight quote. In
// the second case the edit had also replaced a typed space, so that space returns in front of the
// quote.
TEST(QuoteStyles, OneBackspaceTakesASpacedMarkBack) {
    FollowUp followUp;
    followUp.edited("", "\"", "«\u202F");
    EXPECT_EQ(followUp.backspace(), (FollowUp::Rewrite{2, "\""}));
    followUp.edited(" ", "\"", "\u202F»");
    EXPECT_EQ(followUp.backspace(), (FollowUp::Rewrite{2, " \""}));
}
