/*
 * Pins down which bytes RulesFile accepts as app rules and which Problem it reports for the rest.
 * The decode tests hand strings from the small builders below straight to the decoder; the read
 * tests put such strings into a temporary folder and go through a path, so file system checks come
 * into play as well. One test sends an AppRulesStore export back through decode, which ties the
 * writer to the reader. The limits of 255 characters, 500 rules and 131072 bytes are each tried at
 * the limit and one past it.
 */
#include "app/state/RulesFile.h"

#include "app/state/AppRulesStore.h"
#include "tests/app/InMemoryDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavelle {
namespace {

using Problem = RulesFile::Problem;

// Yields one JSON member without outer braces, so callers can join several with commas. The id is
// pasted in unescaped, which lets a test pass a JSON escape through to the decoder.
std::string ruleObject(const std::string& desktopID) {
    return "\"" + desktopID + "\":{\"quoteMode\":\"auto\",\"lockLanguage\":false}";
}

// The index makes each key distinct, so `count` is also the number of decoded rules: rulesText(2)
// holds app0 and app1, and rulesText(0) is "{}".
std::string rulesText(int count, const std::string& prefix = "app") {
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + ruleObject(prefix + std::to_string(i));
    return text + "}";
}

// A valid file of exactly `size` bytes: one rule, padded with spaces before the brace.
std::string paddedTo(size_t size) {
    std::string text = "{" + ruleObject("com.example.Mail") + "}";
    // JSON allows spaces after the opening brace, so only the length changes. `size` must not be
    // smaller than the unpadded text, or the unsigned subtraction wraps around.
    text.insert(1, size - text.size(), ' ');
    return text;
}

std::optional<Problem> problemOf(std::string_view bytes) {
    return RulesFile::decode(bytes).problem();
}

TEST(RulesFileDecode, DesktopIds) {
    // Neither a dot nor a letter is required, and 255 characters is the longest id that passes.
    const std::string accepted[] = {
        "com.example.Mail",   "a", "-", "x-y.z9", "snap_firefox", "org.gnome.TextEditor",
        std::string(255, 'a')};
    for (const auto& id : accepted)
        EXPECT_EQ(problemOf("{" + ruleObject(id) + "}"), std::nullopt) << id;

    const std::string refused[] = {
        "com..example",      ".com",        "com.", "com example",
        "com.example.Mail ", "caf\xC3\xA9", "",     std::string(256, 'a'),
        "com/example",       "a\\u0000b",   "."};
    for (const auto& id : refused)
        EXPECT_EQ(problemOf("{" + ruleObject(id) + "}"), Problem::invalidAppID) << id;
}

TEST(RulesFileDecode, ContentProblemsInOrder) {
    struct Case {
        std::string bytes;
        std::optional<Problem> problem;
    };
    // The order matters when a text has two faults: "a..b" with mode "curly" reports notRules, so
    // the shape of the rules is judged before their ids. Unknown keys and a null defaultLanguage
    // pass, but 0 does not stand in for false. The nested brackets come to 120000 bytes, below the
    // size limit, so they reach the parser and must not exhaust its stack.
    const Case cases[] = {
        {"{}", std::nullopt},
        {rulesText(500), std::nullopt},
        {rulesText(501), Problem::tooManyRules},
        {rulesText(501, "bad..id"), Problem::tooManyRules}, // the count comes first
        {R"({"a":{"quoteMode":"auto"}})", Problem::notRules},
        {R"({"a":{"quoteMode":"curly","lockLanguage":false}})", Problem::notRules},
        {R"({"a..b":{"quoteMode":"curly","lockLanguage":false}})", Problem::notRules},
        {R"({"a":{"quoteMode":"auto","lockLanguage":false,"note":"x"}})", std::nullopt},
        {R"({"a":{"quoteMode":"auto","lockLanguage":false,"defaultLanguage":null}})", std::nullopt},
        {R"({"a":{"quoteMode":"auto","lockLanguage":0}})", Problem::notRules},
        {R"({"a":"auto"})", Problem::notRules},
        {R"([])", Problem::notRules},
        {R"("text")", Problem::notRules},
        {"", Problem::notRules},
        {"{\"a\":{\"quoteMode\":\"auto\",\"lockLanguage\":false,\"n\":\"\xff\"}}",
         Problem::notRules},
        {R"({"a":{"quoteMode":"auto","lockLanguage":false}} trailing)", Problem::notRules},
        {std::string(60000, '[') + std::string(60000, ']'), Problem::notRules},
        {paddedTo(131072), std::nullopt},
        {paddedTo(131073), Problem::tooLarge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(problemOf(c.bytes), c.problem) << c.bytes.substr(0, 80);
}

TEST(RulesFileDecode, ReturnsEveryRule) {
    auto result = RulesFile::decode(R"({
        "com.example.Mail": {"quoteMode": "alwaysCurly", "defaultLanguage": "de",
                             "lockLanguage": true},
        "snap_code": {"quoteMode": "off", "lockLanguage": false}})");
    ASSERT_TRUE(result.hasRules());
    // "de" becomes german, and a rule without defaultLanguage gets nullopt.
    EXPECT_EQ(result.rules(),
              (AppRules{{"com.example.Mail", {QuoteMode::alwaysCurly, QuoteLanguage::german, true}},
                        {"snap_code", {QuoteMode::off, std::nullopt, false}}}));
}

TEST(RulesFileDecode, ExportReadsBackEqual) {
    auto defaults = std::make_shared<testing::InMemoryDefaults>();
    AppRulesStore store(defaults);
    store.setRules({{"com.example.Default", AppRule::standard()},
                    {"com.example.Mail", {QuoteMode::alwaysCurly, QuoteLanguage::english, true}}});
    const std::string exported = store.exportData().value();
    // Fixes the layout of the export: sorted keys, two-space indents, and no defaultLanguage line
    // when the rule has none.
    EXPECT_NE(exported.find("\"com.example.Default\" : {\n    \"lockLanguage\" : false,\n"
                            "    \"quoteMode\" : \"auto\"\n  }"),
              std::string::npos);
    auto result = RulesFile::decode(exported);
    ASSERT_TRUE(result.hasRules());
    EXPECT_EQ(result.rules(), store.rules());

    // The store itself does not enforce the limit: it exports 501 rules, which the decoder then
    // refuses.
    AppRules many;
    for (int i = 0; i < 501; ++i)
        many["app" + std::to_string(i)] = AppRule::standard();
    store.setRules(many);
    EXPECT_EQ(problemOf(store.exportData().value()), Problem::tooManyRules);
}

struct RulesFileRead : ::testing::Test {
    QTemporaryDir dir;
    // The QFile closes when it goes out of scope, so the bytes are on disk before the caller reads
    // the path. EXPECT is used because ASSERT cannot return from a function with a result.
    QString write(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
};

TEST_F(RulesFileRead, FileSystemProblems) {
    QDir(dir.path()).mkdir("folder");
    EXPECT_EQ(RulesFile::read(dir.filePath("folder")).problem(), Problem::notAFile);
    EXPECT_EQ(RulesFile::read(dir.filePath("missing.json")).problem(), Problem::notAFile);
    EXPECT_EQ(RulesFile::read(QString()).problem(), Problem::notAFile);
    // An empty file is still a regular file, so the fault lies in its content.
    EXPECT_EQ(RulesFile::read(write("empty.json", "")).problem(), Problem::notRules);
    EXPECT_EQ(RulesFile::read(write("big.json", paddedTo(131073))).problem(), Problem::tooLarge);
    EXPECT_EQ(RulesFile::read(write("fits.json", paddedTo(131072))).problem(), std::nullopt);
    EXPECT_EQ(RulesFile::read(write("many.json", rulesText(501))).problem(), Problem::tooManyRules);
    // A plain blocking open of a pipe without a writer waits forever, so read has to recognise the
    // kind of file without getting stuck here.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(RulesFile::read(fifo).problem(), Problem::notAFile);
}

TEST_F(RulesFileRead, UnreadableFileIsNotAFile) {
    // Permission bits don't stop root, so the expected failure could not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = write("locked.json", "{}");
    // The content "{}" would decode, which leaves the missing read permission as the sole cause of
    // the problem.
    QFile::setPermissions(path, {});
    EXPECT_EQ(RulesFile::read(path).problem(), Problem::notAFile);
}

TEST_F(RulesFileRead, ReadsTheRules) {
    auto result = RulesFile::read(write("rules.json", rulesText(3)));
    ASSERT_TRUE(result.hasRules());
    EXPECT_EQ(result.rules().size(), 3u);
}

TEST(RulesFileMessages, NameNoPlatform) {
    EXPECT_EQ(RulesFile::message(Problem::notAFile), "Choose a rules file, not a folder.");
    EXPECT_EQ(RulesFile::message(Problem::tooLarge), "This file is too large to be a rules file.");
    EXPECT_EQ(RulesFile::message(Problem::notRules),
              QString::fromUtf8("This file doesn’t contain Tavelle rules. "
                                "Choose a file made with Export Rules…."));
    // The 500 in this text mirrors the decoder's limit; change both together.
    EXPECT_EQ(RulesFile::message(Problem::tooManyRules), "This file has more than 500 app rules.");
    EXPECT_EQ(RulesFile::message(Problem::invalidAppID),
              "This file names an app in a way no app can be named.");
    EXPECT_EQ(rawValue(Problem::invalidAppID), "invalidAppID");
}

} // namespace
} // namespace tavelle
