#include "core/Json.h"
#include "tools/cli/Commands.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace tavelle;

namespace {

struct CommandRun {
    int status;
    std::string out;
};

CommandRun run(int (*command)(const cli::Invocation&), const std::string& input,
        std::vector<std::string> arguments = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = command({std::move(arguments), in, out, err});
    return {status, out.str()};
}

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
        R"({"typed": "\"", "before": "Er sagte ", "context": {"detectedLanguage": "de"}})" "\n"
        R"({"typed": "'", "before": "’Hallo", "context": {"detectedLanguage": "en", "rewritableCharacters": 6}})" "\n"
        R"({"typed": "\"", "before": "", "context": {"detectedLanguage": "en", "isTerminal": true}})" "\n";
    const CommandRun result = run(cli::runDecide, input);
    EXPECT_EQ(result.status, 0);
    const auto answers = lines(result.out);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], Json::parse(R"({"output": {"kind": "replace", "character": "„"},
        "rule": "curly", "language": "de", "languageSource": "detection", "codeSignals": []})"));
    EXPECT_EQ(answers[1]["output"],
              Json::parse(R"({"kind": "rewrite", "delete": 6, "insert": "‘Hallo’"})"));
    EXPECT_EQ(answers[2]["output"], Json::parse(R"({"kind": "keep"})"));
    EXPECT_EQ(answers[2]["language"], nullptr);
    EXPECT_EQ(answers[2]["codeSignals"], Json::parse(R"(["terminal"])"));
}

TEST(CliDecide, BadLinesAnswerAnErrorAndTheRunGoesOn) {
    const std::string hostile(100000, 'x');
    const std::string input =
        "not json\n"
        "[1, 2]\n"
        R"({"typed": "\"", "before": "x"})" "\n"
        R"({"typed": "\"", "before": "x", "context": {}})" "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "fr"}})" "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "de", "characterAfter": "ab"}})" "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "de", "rewritableCharacters": -1}})" "\n"
        R"({"typed": "\"", "before": "x", "context": {"detectedLanguage": "de", "appRule": {"quoteMode": "auto"}}})" "\n"
        R"({"typed": "\"", "before": "a)" "\xFF\xFE" R"(", "context": {"detectedLanguage": "de"}})" "\n"
        R"({"typed": "\"", "before": "a\u0000b ", "context": {"detectedLanguage": "de"}})" "\n"
        "{\"typed\": \"\\\"\", \"before\": \"" + hostile + " \", \"context\": {\"detectedLanguage\": \"en\"}}\n"
        "{\"typed\": \"\0\"}\n";
    const CommandRun result = run(cli::runDecide, input);
    EXPECT_EQ(result.status, 1);
    const auto answers = lines(result.out);
    ASSERT_EQ(answers.size(), 12u);
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 11})
        EXPECT_TRUE(answers[i].contains("error")) << i << ": " << answers[i];
    EXPECT_EQ(answers[8]["output"]["character"], "“"); // broken bytes read as U+FFFD
    EXPECT_EQ(answers[9]["output"]["character"], "„");
    EXPECT_EQ(answers[10]["output"]["character"], "“");
}

TEST(CliConvert, RetypesThroughTheDecisionPath) {
    const std::string text = "Er sagte \"Hallo\" und 'tschüss'.\n```\nx = \"a\"\n";
    const CommandRun german = run(cli::runConvert, text, {"--language", "de"});
    EXPECT_EQ(german.status, 0);
    EXPECT_EQ(german.out, "Er sagte „Hallo“ und ‚tschüss‘.\n```\nx = \"a\"\n");
    const CommandRun english = run(cli::runConvert, "don't \"go\"", {"--language", "en"});
    EXPECT_EQ(english.out, "don’t “go”");
}

TEST(CliConvert, EachLineIsItsOwnField) {
    const CommandRun lines = run(cli::runConvert, "`a \"b\"\n\"c\"\n", {"--language", "en", "--each-line"});
    EXPECT_EQ(lines.out, "`a \"b\"\n“c”\n");
    using namespace std::string_literals;
    const std::string records = "```\n\"x\"\0\"y\"\0"s;
    const CommandRun nul = run(cli::runConvert, records, {"--language", "en", "--each-line", "-z"});
    EXPECT_EQ(nul.out, "```\n\"x\"\0“y”\0"s);
}

TEST(CliConvert, RefusesBadArguments) {
    EXPECT_EQ(run(cli::runConvert, "", {"--language", "fr"}).status, 2);
    EXPECT_EQ(run(cli::runConvert, "", {"-z"}).status, 2);
    EXPECT_EQ(run(cli::runConvert, "", {"/nonexistent/file"}).status, 1);
    EXPECT_EQ(run(cli::runConvert, "", {TAVELLE_SAMPLE}).status, 0);
}
