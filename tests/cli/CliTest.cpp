/*
 * Calls the command functions of the command line tool directly and checks their exit status,
 * standard output and standard error. The run helpers put string streams or a failing stream in
 * place of the real ones, and collect the output once the command has returned. For the JSON-line
 * commands the output is split into one parsed answer per line. Status 0 means that all went well,
 * 1 that some input could not be read or answered, and 2 that the arguments were wrong.
 */
#include "core/Json.h"
#include "tools/cli/CommandInput.h"
#include "tools/cli/Commands.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace tavelle;

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

CommandRun run(int (*command)(const cli::Invocation&), std::istream& in,
               std::vector<std::string> arguments = {}) {
    std::ostringstream out, err;
    const int status = command({std::move(arguments), in, out, err});
    return {status, out.str(), err.str()};
}

// The input is a std::string, not a C string, so it may hold NUL bytes, which the -z test needs.
CommandRun run(int (*command)(const cli::Invocation&), const std::string& input,
               std::vector<std::string> arguments = {}) {
    std::istringstream in(input);
    return run(command, in, std::move(arguments));
}

// Input that breaks off after some bytes, as a file read does on an I/O error: the file
// buffer throws, whatever the stream's exception mask says.
class BrokenInput : public std::streambuf {
public:
    // The get area points into the member, not into the argument, so the bytes live as long as the
    // buffer does.
    explicit BrokenInput(std::string head) : head_(std::move(head)) {
        setg(head_.data(), head_.data(), head_.data() + head_.size());
    }

protected:
    // Called once the head has been read. Returning end of file here would look like a normal end
    // of input; throwing makes it a failed read.
    int_type underflow() override { throw std::ios_base::failure("read error"); }

private:
    std::string head_;
};

// A line end after the last answer adds no entry, but an empty line in between would be parsed and
// not skipped. The size of the result therefore also checks that there is one answer per line.
std::vector<Json> lines(const std::string& text) {
    std::vector<Json> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(Json::parse(line));
    return result;
}

} // namespace

TEST(CliDecide, AnswersEachLineInOrder) {
    const std::string input =
        R"({"typed": "\"", "before": "Er sagte ", "context": {"detectedLanguage": "de"}})"
        "\n"
        R"({"typed": "'", "before": "’Hallo", "context": {"detectedLanguage": "en", "rewritableCharacters": 6}})"
        "\n"
        R"({"typed": "\"", "before": "", "context": {"detectedLanguage": "en", "isTerminal": true}})"
        "\n";
    const CommandRun result = run(cli::runDecide, input);
    EXPECT_EQ(result.status, 0);
    const auto answers = lines(result.out);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], Json::parse(R"({"output": {"kind": "replace", "character": "„"},
        "rule": "curly", "language": "de", "languageSource": "detection", "codeSignals": []})"));
    // The text before the cursor, ’Hallo, is 6 characters long though it takes 8 bytes in UTF-8,
    // and the delete count is in characters. The mark at its start was set as an apostrophe; the
    // closing quote shows that it opened a quotation, so the whole word is replaced.
    EXPECT_EQ(answers[1]["output"],
              Json::parse(R"({"kind": "rewrite", "delete": 6, "insert": "‘Hallo’"})"));
    EXPECT_EQ(answers[2]["output"], Json::parse(R"({"kind": "keep"})"));
    // In a terminal the quote is kept and no language is given, although the context named one.
    EXPECT_EQ(answers[2]["language"], nullptr);
    EXPECT_EQ(answers[2]["codeSignals"], Json::parse(R"(["terminal"])"));
}

TEST(CliDecide, BadLinesAnswerAnErrorAndTheRunGoesOn) {
    const std::string hostile(100000, 'x');
    const std::string input =
        "not json\n"
        "[1, 2]\n"
        R"({"typed": "\"", "before": "x"})"
        "\n"
        R"({"typed": "\"", "before": "x", "context": {}})"
        "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "ja"}})"
        "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "de", "characterAfter": "ab"}})"
        "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "de", "rewritableCharacters": -1}})"
        "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "de", "appRule": {"quoteMode": "auto"}}})"
        "\n"
        R"({"typed": "\"", "before": "a)"
        "\xFF\xFE"
        R"(", "context": {"detectedLanguage": "de"}})"
        "\n"
        R"({"typed": "\"", "before": "a\u0000b ", "context": {"detectedLanguage": "de"}})"
        "\n"
        "{\"typed\": \"\\\"\", \"before\": \"" +
        hostile +
        " \", \"context\": {\"detectedLanguage\": \"en\"}}\n"
        "{\"typed\": \"\0\"}\n";
    const CommandRun result = run(cli::runDecide, input);
    // One bad line is enough for status 1, even though other lines were answered.
    EXPECT_EQ(result.status, 1);
    const auto answers = lines(result.out);
    ASSERT_EQ(answers.size(), 12u);
    // Answers are counted from 0 in input order. Answers 8 to 10 are no errors: broken bytes, an
    // escaped U+0000 and 100000 characters of text are all accepted.
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 11})
        EXPECT_TRUE(answers[i].contains("error")) << i << ": " << answers[i];
    EXPECT_EQ(answers[8]["output"]["character"], "“"); // broken bytes read as U+FFFD
    EXPECT_EQ(answers[9]["output"]["character"], "„");
    // The same character has two roles here: in answer 8 it closes a German quotation, as no space
    // comes before it, and here it opens an English one after a space.
    EXPECT_EQ(answers[10]["output"]["character"], "“");
}

TEST(CliConvert, RetypesThroughTheDecisionPath) {
    // The text after the ``` fence is code, so its quotes stay straight, while the German sentence
    // before it gets both double and single quotes.
    const std::string text = "Er sagte \"Hallo\" und 'tschüss'.\n```\nx = \"a\"\n";
    const CommandRun german = run(cli::runConvert, text, {"--language", "de"});
    EXPECT_EQ(german.status, 0);
    EXPECT_EQ(german.out, "Er sagte „Hallo“ und ‚tschüss‘.\n```\nx = \"a\"\n");
    const CommandRun english = run(cli::runConvert, "don't \"go\"", {"--language", "en"});
    EXPECT_EQ(english.out, "don’t “go”");
}

TEST(CliConvert, EachLineIsItsOwnField) {
    // The backtick in the first line is never closed, so the quotes after it count as code. The
    // second line is converted all the same, which shows that open code ends with its record.
    const CommandRun lines =
        run(cli::runConvert, "`a \"b\"\n\"c\"\n", {"--language", "en", "--each-line"});
    EXPECT_EQ(lines.out, "`a \"b\"\n“c”\n");
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes; a plain literal would end at the first one. With -z a
    // record ends at NUL, so the line break belongs to the first record and its fence covers "x"
    // but not "y".
    const std::string records = "```\n\"x\"\0\"y\"\0"s;
    const CommandRun nul = run(cli::runConvert, records, {"--language", "en", "--each-line", "-z"});
    EXPECT_EQ(nul.out, "```\n\"x\"\0“y”\0"s);
}

TEST(CliConvert, RefusesBadArguments) {
    EXPECT_EQ(run(cli::runConvert, "", {"--language", "ja"}).status, 2);
    // -z is refused here because it comes without --each-line.
    EXPECT_EQ(run(cli::runConvert, "", {"-z"}).status, 2);
    // The arguments are well formed and only the file is missing, so this is 1 and not 2.
    EXPECT_EQ(run(cli::runConvert, "", {"/nonexistent/file"}).status, 1);
    EXPECT_EQ(run(cli::runConvert, "", {TAVELLE_SAMPLE}).status, 0);
}

// The JSON-line commands, line by line: blank lines pass, every error names its line.
TEST(CliJsonLines, ErrorsNameTheirLineAndBlankLinesPass) {
    struct Case {
        int (*command)(const cli::Invocation&);
        const char* what;
    };
    const std::string input = "\n"
                              "{\"text\": \"Guten Morgen\", \"before\": \"x\", \"typed\": \"'\", "
                              "\"context\": {\"detectedLanguage\": \"de\"}}\n"
                              "   \t\r\n"
                              "{\"text\": tru}\n"
                              "[]\n"
                              "{}\n";
    for (const Case& c : {Case{cli::runDecide, "decide"}, Case{cli::runDetect, "detect"},
                          Case{cli::runResolve, "resolve"}}) {
        const CommandRun result = run(c.command, input);
        EXPECT_EQ(result.status, 1) << c.what;
        const auto answers = lines(result.out);
        ASSERT_EQ(answers.size(), 4u) << c.what << ": " << result.out;
        EXPECT_FALSE(answers[0].contains("error")) << c.what << ": " << answers[0];
        EXPECT_EQ(answers[1]["line"], 4) << c.what;
        EXPECT_EQ(answers[1]["error"],
                  "the line is not valid JSON: at line 1, column 13: syntax error while parsing "
                  "value - invalid literal")
            << c.what;
        EXPECT_EQ(answers[2]["line"], 5) << c.what;
        EXPECT_EQ(answers[3]["line"], 6) << c.what;
        EXPECT_NE(answers[3]["error"].get<std::string>().find("is missing"), std::string::npos)
            << c.what;
    }
}

// A line over the limit is answered at once with an error, never held; the run goes on.
TEST(CliJsonLines, ALineOverTheLimitAnswersAnErrorAndTheNextIsAnswered) {
    // The text around the letters takes 12 bytes, 10 before and 2 after, so limit minus 12 letters
    // reach the limit exactly and minus 11 go one byte over.
    const std::string atLimit =
        "{\"text\": \"" + std::string(cli::maximumLineBytes - 12, 'a') + "\"}";
    ASSERT_EQ(atLimit.size(), cli::maximumLineBytes);
    const std::string overLimit =
        "{\"text\": \"" + std::string(cli::maximumLineBytes - 11, 'a') + "\"}";
    const std::string input = atLimit + "\n" + overLimit + "\n{\"text\": \"ok\"}\n" + overLimit;
    const CommandRun result = run(cli::runDetect, input);
    EXPECT_EQ(result.status, 1);
    const auto answers = lines(result.out);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_FALSE(answers[0].contains("error")) << answers[0];
    EXPECT_EQ(answers[1], Json::parse(R"({"error": "the line is longer than 1048576 bytes",
                                          "line": 2})"));
    EXPECT_FALSE(answers[2].contains("error")) << answers[2];
    EXPECT_EQ(answers[3]["line"], 4);
}

TEST(CliJsonLines, InputThatCannotBeReadEndsTheRunWithStatusOne) {
    BrokenInput broken("{\"text\": \"fine\"}\n{\"text\": \"cut");
    std::istream in(&broken);
    const CommandRun result = run(cli::runDetect, in);
    EXPECT_EQ(result.status, 1);
    // Only the complete first line is answered. The cut one is dropped and not reported as bad
    // JSON, since the failure lies in the reading.
    EXPECT_EQ(lines(result.out).size(), 1u);
    EXPECT_NE(result.err.find("cannot read standard input"), std::string::npos) << result.err;
}

TEST(CliConvert, InputOverTheLimitsOrUnreadableIsRefusedWithStatusOne) {
    // One byte over the limit refuses the whole text, and nothing is written, not even a converted
    // beginning.
    const CommandRun large =
        run(cli::runConvert, std::string(cli::maximumTextBytes + 1, 'x'), {"--language=en"});
    EXPECT_EQ(large.status, 1);
    EXPECT_EQ(large.out, "");
    EXPECT_NE(large.err.find("larger than 4194304 bytes"), std::string::npos) << large.err;

    // Each record stands alone: the long one comes out empty, the others converted.
    const std::string records =
        "\"a\"\n" + std::string(cli::maximumLineBytes + 1, 'x') + "\n\"b\"\n";
    const CommandRun each = run(cli::runConvert, records, {"--language", "en", "--each-line"});
    EXPECT_EQ(each.status, 1);
    // The long record leaves an empty line, so the output has as many records as the input and the
    // third stays in third place. Status and message still tell of the loss.
    EXPECT_EQ(each.out, "“a”\n\n“b”\n");
    EXPECT_NE(each.err.find("record 2 of standard input is longer than 1048576 bytes"),
              std::string::npos)
        << each.err;

    // Covers reading the text as a whole and record by record. The number of arguments, 1 or 2,
    // tells the two apart in a failure message.
    for (const auto& arguments : {std::vector<std::string>{"--language=de"},
                                  std::vector<std::string>{"--language=de", "--each-line"}}) {
        BrokenInput broken("\"a\"\n\"b");
        std::istream in(&broken);
        const CommandRun cut = run(cli::runConvert, in, arguments);
        EXPECT_EQ(cut.status, 1) << arguments.size();
        EXPECT_NE(cut.err.find("cannot read standard input"), std::string::npos) << cut.err;
    }
}

TEST(CliConvert, LanguageTakesEitherSpelling) {
    for (const auto& arguments :
         {std::vector<std::string>{"--language", "de"}, std::vector<std::string>{"--language=de"}})
        EXPECT_EQ(run(cli::runConvert, "\"Hallo\"", arguments).out, "„Hallo“");
    EXPECT_EQ(run(cli::runConvert, "", {"--language=ja"}).status, 2);
    // An empty value is refused and not taken as if the option had been left out.
    EXPECT_EQ(run(cli::runConvert, "", {"--language="}).status, 2);
}

#ifdef TAVELLE_HAS_APP
// rules check - reads standard input; beside the refusal, standard error says what is wrong.
TEST(CliRules, StandardInputAndWhatExactlyIsWrong) {
    struct Case {
        std::string input;
        int status;
        const char* out; // how the answer begins
        const char* err; // a part of what standard error says
    };
    // In the trailing comma case column 51 is the last brace, where another key was expected after
    // the comma at column 50. The run of spaces is one byte over 131072 and must be answered as
    // too large, although it is no JSON either.
    const Case cases[] = {
        {R"({"a.b": {"quoteMode": "off", "lockLanguage": false}})", 0, "{\n  \"a.b\" : {", ""},
        {"", 1, "notRules: ", "the file is empty"},
        {R"({"a": {"quoteMode": "auto", "lockLanguage": true},})", 1,
         "notRules: ", "not JSON: at line 1, column 51: syntax error while parsing object key"},
        {R"([{"quoteMode": "auto"}])", 1, "notRules: ", "the top level is array, not an object"},
        {R"({"a": {"quoteMode": "auto"}, "b": {"quoteMode": "curly", "lockLanguage": true}})", 1,
         "notRules: ", "member \"a\": \"lockLanguage\" is missing"},
        {R"({"a b": {"quoteMode": "auto", "lockLanguage": true}})", 1,
         "invalidAppID: ", "member \"a b\" is no app id"},
        {std::string(131073, ' '), 1, "tooLarge: ", "more than 131072 bytes"},
        {"{\"a\": {\"quoteMode\": \"auto\", \"lockLanguage\": true, \"x\": \"\xff\"}}", 1,
         "notRules: ", "not UTF-8"},
    };
    for (const Case& c : cases) {
        const CommandRun result = run(cli::runRules, c.input, {"check", "-"});
        // Shortened so that a failure with the 131073 byte input does not fill the log.
        const std::string shown = c.input.substr(0, 60);
        EXPECT_EQ(result.status, c.status) << shown;
        // rfind with position 0 matches only at the very start, so this tests a prefix. The error
        // text below may stand anywhere, and an empty expected text matches whatever was written.
        EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << shown << ": " << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << shown << ": " << result.err;
    }
}
#endif

// Every language Tavelle knows, given or recognised among the user's languages.
TEST(CliConvert, AnyLanguageGivenOrRecognised) {
    // French puts a narrow no-break space, U+202F, inside the guillemets and Swiss French puts
    // none, so the region after the language has to be respected.
    EXPECT_EQ(run(cli::runConvert, R"(Il a dit "oui".)", {"--language", "fr"}).out,
              "Il a dit «\u202Foui\u202F».");
    EXPECT_EQ(run(cli::runConvert, R"(Il a dit "oui".)", {"--language=fr-CH"}).out,
              "Il a dit «oui».");
    EXPECT_EQ(run(cli::runConvert, R"(Powiedział "tak".)", {"--language", "pl"}).out,
              "Powiedział „tak”.");
    // No single language is given here, so French has to be recognised from the sentence before
    // the first quote. The straight mark in c'est becomes an apostrophe and does not end the
    // quotation.
    const char* french = R"(Hier soir, nous avons longuement parlé avec nos voisins et il a dit "c'est vrai".)";
    EXPECT_EQ(run(cli::runConvert, french, {"--languages", "fr,en"}).out,
              "Hier soir, nous avons longuement parlé avec nos voisins et il a dit «\u202Fc’est "
              "vrai\u202F».");
    // An empty entry after the comma, an unknown language, a missing region and capital letters
    // are each refused.
    for (const char* bad : {"fr,", "xx", "fr-", "FR"})
        EXPECT_EQ(run(cli::runConvert, "", {"--languages", bad}).status, 2) << bad;
    EXPECT_EQ(run(cli::runConvert, "", {"--language", "fr-C"}).status, 2);
}

// The keyboard layout's language, and fields that share one window and so its memory.
TEST(CliConvert, KeyboardAndOneWindow) {
    const std::vector<std::string> hungarian{"--languages", "en,de,hu"};
    // Puts the common language list in front of the options that a single case adds.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), hungarian.begin(), hungarian.end());
        return more;
    };
    // The quote comes first, so no text before it hints at a language and the keyboard decides.
    // German opens with the same „ but closes with “, so the closing ” is what proves that
    // Hungarian was chosen.
    EXPECT_EQ(run(cli::runConvert, "\"Kuka\" megjelenítése", with({"--keyboard", "hu"})).out,
              "„Kuka” megjelenítése");
    // The second record is the text from above, this time without a keyboard. The first is long
    // enough to be recognised as Hungarian, and because both share one window its language carries
    // over to the bare quote at the start of the second.
    const std::string records = "Ez egy hosszabb magyar mondat, amely sok betűt tartalmaz: "
                                "\"igen\".\n\"Kuka\" megjelenítése\n";
    EXPECT_EQ(run(cli::runConvert, records, with({"--each-line", "--same-window"})).out,
              "Ez egy hosszabb magyar mondat, amely sok betűt tartalmaz: „igen”.\n"
              "„Kuka” megjelenítése\n");
    EXPECT_EQ(run(cli::runConvert, "", {"--keyboard", "xx"}).status, 2);
    // Sharing a window has a meaning only between records, so the option is refused without
    // --each-line.
    EXPECT_EQ(run(cli::runConvert, "", {"--same-window"}).status, 2);
}

TEST(CliJsonLines, DetectAndResolveAnswerTheLanguagesNamed) {
    const std::string text = "Hier soir, nous avons longuement parlé avec nos voisins";
    // The first two lines hold the same text. With French in the list it is found; without a list
    // the answer is some other result, so French has to be asked for. The third names an unknown
    // language and is an error.
    const CommandRun detected =
        run(cli::runDetect, R"({"text": ")" + text + R"(", "languages": ["fr", "en"]})" "\n" +
                                R"({"text": ")" + text + R"("})" "\n" +
                                R"({"text": "x", "languages": ["ja"]})" "\n");
    const auto answers = lines(detected.out);
    ASSERT_EQ(answers.size(), 3u) << detected.out;
    EXPECT_EQ(answers[0].at("language"), "fr");
    EXPECT_NE(answers[1].at("language"), "fr");
    EXPECT_TRUE(answers[2].contains("error"));

    // The first line is settled by its text, and the answer is plain fr although the settings list
    // fr-CH. The second has no text to go by, so the app's default, sv, decides.
    const CommandRun resolved =
        run(cli::runResolve, R"({"before": ")" + text + R"(", "settings": {"languages": ["fr-CH", "en"]}})" "\n" +
                                 R"({"before": "", "inputs": {"window": "other", "appDefault": "sv"}})" "\n");
    const auto resolutions = lines(resolved.out);
    ASSERT_EQ(resolutions.size(), 2u) << resolved.out;
    EXPECT_EQ(resolutions[0].at("language"), "fr");
    EXPECT_EQ(resolutions[1].at("language"), "sv");
}
