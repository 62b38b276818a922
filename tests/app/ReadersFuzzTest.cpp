// Generated hostile inputs for every reader of stored or imported data: the rules file, the
// stored rules and settings, the rule and settings JSON readers, and the INI text of the stored
// defaults. None may crash, and none
// may answer with part of its input.
#include "app/state/AppRulesStore.h"
#include "app/state/IniFormat.h"
#include "app/state/RulesFile.h"
#include "app/state/SettingsStore.h"
#include "core/DetectionSettings.h"
#include "core/Json.h"

#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

namespace tavelle {
namespace {

// Makes all the random input. Texts are built from nearly valid pieces and then partly damaged, so
// that many get past a reader's first checks and reach its deeper branches. Every draw comes from
// one engine, so a text depends on the seed and on all draws before it: adding, removing or
// reordering a call changes every later input.
class Generator {
public:
    explicit Generator(uint64_t seed) : random_(seed) {}

    // Gives 0 to n - 1, and 0 for n = 0, where n - 1 would wrap around to the largest size.
    size_t below(size_t n) {
        return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random_) : 0;
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    // The list must not be empty. The result refers into it, so with a list written in place it
    // has to be copied within the same expression, as ruleObject() does.
    template <class T> const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

    std::string desktopID() {
        static const std::vector<std::string> fixed{"com.example.Mail",
                                                    "a",
                                                    "-",
                                                    "x-y.z9",
                                                    "snap_firefox",
                                                    "com..example",
                                                    ".com",
                                                    "com.",
                                                    "com example",
                                                    "caf\xC3\xA9",
                                                    "",
                                                    std::string(255, 'a'),
                                                    std::string(256, 'b'),
                                                    "a/b",
                                                    "\\u0000",
                                                    "\\ud800",
                                                    "org.gnome.TextEditor"};
        // At 30 percent for each id, a file of ten rules has only about a 3 percent chance (0.7 to
        // the tenth) of holding none from the list.
        if (chance(0.3))
            return pick(fixed);
        static const std::string alphabet =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";
        std::string id;
        const size_t length = 1 + below(40);
        for (size_t i = 0; i < length; ++i)
            id += alphabet[below(alphabet.size())];
        return id;
    }

    // One JSON value as text, strings with their quotes. Many are valid JSON but of the wrong type
    // or range: 1e999 is too large for a double, 2147483648 is one past a 32-bit int, and
    // 9007199254740993 has no exact double. Strings with broken UTF-8 or a lone surrogate make the
    // whole text unreadable, not just the one member.
    std::string scalar() {
        static const std::vector<std::string> values{"\"auto\"",
                                                     "\"alwaysCurly\"",
                                                     "\"alwaysStraight\"",
                                                     "\"off\"",
                                                     "\"Auto\"",
                                                     "\"curly\"",
                                                     "\"de\"",
                                                     "\"en\"",
                                                     "\"fr\"",
                                                     "null",
                                                     "true",
                                                     "false",
                                                     "0",
                                                     "1",
                                                     "-1",
                                                     "1e999",
                                                     "-1e999",
                                                     "1e-400",
                                                     "123456789012345678901234567890",
                                                     "-0",
                                                     "0.6",
                                                     "2147483648",
                                                     "-2147483649",
                                                     "9007199254740993",
                                                     "\"\"",
                                                     "[]",
                                                     "{}",
                                                     "\"\\ud800\"",
                                                     "\"\xff\"",
                                                     "\"\xC0\x80\"",
                                                     "\"\xED\xA0\x80\"",
                                                     "\"\\u0000\""};
        return pick(values);
    }

    // With `wellFormed` every member is one the reader accepts.
    std::string ruleObject(bool wellFormed = false) {
        // The chance of a wrong value. At 0.2, quoteMode is missing in 5 percent of rules and
        // drawn from scalar() in 20 percent of the others; at 0 both required members are there
        // with accepted values. The unknown member "note" can appear either way.
        const double odd = wellFormed ? 0.0 : 0.2;
        std::vector<std::string> members;
        if (!chance(odd / 4))
            members.push_back("\"quoteMode\":" +
                              (!chance(odd) ? pick<std::string>({"\"auto\"", "\"alwaysCurly\"",
                                                                 "\"alwaysStraight\"", "\"off\""})
                                            : scalar()));
        if (chance(0.5))
            members.push_back(
                "\"defaultLanguage\":" +
                (!chance(odd) ? pick<std::string>({"\"de\"", "\"en\"", "null"}) : scalar()));
        if (!chance(odd / 4))
            members.push_back("\"lockLanguage\":" +
                              (!chance(odd / 2) ? pick<std::string>({"true", "false"}) : scalar()));
        if (chance(0.1))
            members.push_back("\"note\":" + nested(below(200)));
        // A reader must not depend on the order of the members.
        std::shuffle(members.begin(), members.end(), random_);
        std::string text = "{";
        for (size_t i = 0; i < members.size(); ++i)
            text += (i ? "," : "") + members[i];
        return text + "}";
    }

    // Wraps one scalar in the given number of arrays or objects, one kind throughout: depth 2
    // gives [[true]] or {"k":{"k":true}}, and depth 0 the bare scalar.
    std::string nested(size_t depth) {
        const std::string open = chance(0.5) ? "[" : "{\"k\":";
        const std::string close = open == "[" ? "]" : "}";
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += open;
        text += scalar();
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    }

    std::string rulesFile() {
        // One file in a hundred gets 495 to 504 members, the others 0 to 19.
        const size_t count = chance(0.01) ? 495 + below(10) : below(20);
        // Decided once for the file and not for each rule, because a single unreadable rule
        // refuses the whole file and long files would otherwise seldom be accepted.
        const bool wellFormed = chance(0.5);
        std::string text = "{";
        for (size_t i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + "\"" + desktopID() + "\":" + ruleObject(wellFormed);
        return text + "}";
    }

    // Names are drawn with repetition and values without regard to the name, so duplicates,
    // unknown members and wrong types all occur. A count of 0 gives an empty object.
    std::string settingsObject() {
        static const std::vector<std::string> names{"minimumLetters",
                                                    "minimumConfidence",
                                                    "shortTextMinimumLetters",
                                                    "shortTextMinimumConfidence",
                                                    "stickySeconds",
                                                    "useKeyboardLayout",
                                                    "fallbackLanguage",
                                                    "keepsDebugLog",
                                                    "other"};
        std::string text = "{";
        const size_t count = below(10);
        for (size_t i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + "\"" + pick(names) + "\":" + scalar();
        return text + "}";
    }

    // Breaks a text the ways files get broken.
    std::string mutate(std::string text) {
        // Kinds 92 to 99 fall through to the last return as well, so 38 of 130 texts, about 29
        // percent, stay as they are.
        const size_t kind = below(130); // 100 and above: unchanged
        if (kind < 25)
            return text.substr(0, below(text.size() + 1)); // truncated
        if (kind < 45) {
            // The three places may coincide, and a byte may be replaced by itself, so the text can
            // come out with fewer changes or none.
            for (int i = 0; i < 3 && !text.empty(); ++i)
                text[below(text.size())] = char(below(256));
            return text;
        }
        if (kind < 65) {
            static const std::vector<std::string> invalid{
                "\xff", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x80"};
            // The position counts bytes, with the end included, so the insertion can also split a
            // character or an escape.
            text.insert(below(text.size() + 1), pick(invalid));
            return text;
        }
        if (kind < 75) {
            // Around the nesting the readers take, now and then far beyond it.
            const size_t depth = chance(0.02) ? 60000 : 400 + below(400);
            text.insert(below(text.size() + 1), nested(depth));
            return text;
        }
        if (kind < 76) {
            // To the size limit and one past it, padded where whitespace is allowed.
            const size_t target = RulesFile::maximumBytes + (chance(0.5) ? 0 : 1);
            // Position 1 is just after the opening brace of an object, where JSON allows
            // whitespace. The size check keeps the unsigned subtraction from wrapping, and an
            // empty text has no position 1 to insert at. About 277 of the 36000 rules files take
            // this path.
            if (text.size() < target && !text.empty())
                text.insert(1, target - text.size(), chance(0.5) ? ' ' : '\n');
            return text;
        }
        if (kind < 87) {
            std::string bytes(below(64), '\0');
            for (char& c : bytes)
                c = char(below(256));
            return bytes;
        }
        // Two complete objects in a row: a reader that stops after the first would answer with
        // part of its input.
        if (kind < 92)
            return text + text;
        return text;
    }

private:
    std::mt19937_64 random_;
};

// What a reader that returns everything or nothing must return for this input, by an
// independent reading.
std::optional<size_t> expectedRuleCount(std::string_view bytes) {
    // Parsing without exceptions gives a discarded value for broken text. An id that occurs twice
    // counts once, as the parsed object holds it once.
    Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    // One unreadable rule voids the whole count. Ids and size are not looked at here, so the count
    // is compared only after a reader has accepted the text.
    for (const auto& [id, value] : json.items())
        if (!appRuleFromJson(value))
            return std::nullopt;
    return json.size();
}

TEST(ReadersFuzz, NoCrashNoPartialResult) {
    // The fixed seed lets a failing input come up again in the next run.
    Generator generate(20261218);
    size_t inputs = 0, accepted = 0, largest = 0;
    std::map<std::string, size_t> problems;
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < 36000; ++i) {
        const std::string bytes = generate.mutate(generate.rulesFile());
        largest = std::max(largest, bytes.size());
        ++inputs;
        const auto result = RulesFile::decode(bytes);
        if (result.hasRules()) {
            ++accepted;
            ASSERT_LE(bytes.size(), size_t(RulesFile::maximumBytes));
            ASSERT_LE(result.rules().size(), RulesFile::maximumRules);
            for (const auto& [id, rule] : result.rules())
                ASSERT_TRUE(RulesFile::isValidAppID(id)) << id;
            // An empty expected count equals no size, so this also fails when the independent
            // reading refuses a text that decode() accepted.
            ASSERT_EQ(expectedRuleCount(bytes), result.rules().size());
            // What was accepted survives the export unchanged.
            const auto again = RulesFile::decode(AppRulesStore::exportText(result.rules()));
            ASSERT_TRUE(again.hasRules());
            ASSERT_EQ(again.rules(), result.rules());
        } else {
            // A result without rules must name its problem, since it is dereferenced here.
            ++problems[std::string(rawValue(*result.problem()))];
        }

        ++inputs;
        // The same bytes go to the reader of the stored rules. It need not agree with the file
        // reader on what to accept, so the size and id limits are not asked of it, only the full
        // count and an unchanged round trip.
        const auto stored = AppRulesStore::decode(QByteArray::fromStdString(bytes));
        if (stored) {
            ASSERT_EQ(expectedRuleCount(bytes), stored->size());
            const auto reencoded = AppRulesStore::encode(*stored);
            ASSERT_TRUE(reencoded);
            ASSERT_EQ(AppRulesStore::decode(QByteArray::fromStdString(*reencoded)), stored);
        }
    }

    for (int i = 0; i < 20000; ++i) {
        const std::string bytes =
            i % 2 ? generate.mutate(generate.settingsObject()) : generate.settingsObject();
        // Even rounds stay undamaged, so that whole objects with odd values are tried as often as
        // texts that went through mutate().
        ++inputs;
        const auto settings = SettingsStore::decode(QByteArray::fromStdString(bytes));
        if (settings) {
            const auto encoded = SettingsStore::encode(*settings);
            // Encoding can fail, but not for settings that were just read: whatever number
            // decode() lets in must have a written form.
            ASSERT_TRUE(encoded) << bytes;
            ASSERT_EQ(SettingsStore::decode(QByteArray::fromStdString(*encoded)), settings);
        }
    }

    for (int i = 0; i < 10000; ++i) {
        const std::string text = generate.mutate(generate.ruleObject());
        Json json = Json::parse(text, nullptr, false);
        if (json.is_discarded())
            json = Json(text); // a string is one more thing a rule cannot be
        ++inputs;
        // Each value is offered to both JSON readers, so a rule also arrives where settings are
        // expected.
        if (auto rule = appRuleFromJson(json)) {
            auto again = appRuleFromJson(toJson(*rule));
            ASSERT_TRUE(again);
            ASSERT_EQ(*again, *rule);
        }
        ++inputs;
        if (auto settings = detectionSettingsFromJson(json)) {
            auto again = detectionSettingsFromJson(toJson(*settings));
            // Asks only that the written form can be read; equality of settings is checked through
            // SettingsStore above.
            ASSERT_TRUE(again);
        }
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The number of accepted files is printed but not checked. Should it drop to nearly nothing
    // after a change to the generator, the checks on accepted files would have little left to work
    // on.
    std::cout << "hostile inputs: " << inputs << " in " << seconds << " s; rules files accepted "
              << accepted << ", largest input " << largest << " bytes; refusals:";
    for (const auto& [name, count] : problems)
        std::cout << ' ' << name << '=' << count;
    std::cout << '\n';
    // The first loop counts two inputs a round, the second one and the third two: 72000 + 20000 +
    // 20000 = 112000.
    EXPECT_GE(inputs, 100000u);
}

// INI text from the pieces that make its reader branch: sections, quotes, escapes, separators,
// comments, blob markers, bytes beyond ASCII.
std::string iniText(Generator& generate) {
    // Pieces are joined without separators, so they also combine: "\x4" followed by "a" is one
    // longer escape, and a backslash before a quote escapes it.
    static const std::vector<std::string> pieces{
        "[General]", "[%General]", "[s%20x]", "[sec]",       "key", "k2",  "sub\\key",
        "%U00E9",    "=",          "\"",      "\\",          ",",   ";",   " ",
        "\t",        "\n",         "\r\n",    "@ByteArray(", ")",   "@@",  "@Invalid()",
        "\\x4",      "\\x",        "\\0",     "\\101",       "\\n", "\\q", "\xC3\xA9",
        "\xFF",      "a",          "0",       "{\"j\":1}"};
    std::string text;
    // The bound is drawn once, giving 0 to 39 pieces.
    for (size_t n = generate.below(40); n > 0; --n)
        text += generate.pick(pieces);
    return text;
}

std::string shown(const QVariant& value) {
    QString text;
    // The temporary stream ends with this statement, so the text is complete before it is
    // returned. It names the type too, which tells a string from a number that looks the same.
    QDebug(&text) << value;
    return text.toStdString();
}

std::string shown(const QVariantMap& values) {
    std::string text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += it.key().toStdString() + " -> " + shown(it.value()) + "\n";
    return text;
}

TEST(ReadersFuzz, IniTextRoundTripsAndReadsAsQSettingsReadsIt) {
    Generator generate(20261219);
    QTemporaryDir dir;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = iniText(generate);
        const QVariantMap values = iniFormat::parse(QByteArrayView(text));
        // What was read is written so that it reads back the same.
        const QByteArray written = iniFormat::serialize(values);
        // Compares the values and not the text, since the same values can be written in more than
        // one way.
        ASSERT_TRUE(iniFormat::parse(written) == values)
            << "read from: " << text << "\n"
            << shown(values) << "written: " << written.data() << "\nread back:\n"
            << shown(iniFormat::parse(written));
        // Only every tenth text, 2000 in all, goes on to the slower comparison that needs a file.
        if (i % 10 != 0)
            continue;
        // QSettings, reading the same file, agrees on every key it finds. Values QSettings makes
        // into lists of variants (a list with an @ item) are its own business.
        const QString path = dir.filePath(QStringLiteral("%1.conf").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        file.close();
        QSettings settings(path, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            const QVariant expected = settings.value(key);
            if (expected.typeId() == QMetaType::QVariantList || !expected.isValid())
                continue;
            // Drops empty parts from the key, so that "a//b" is looked up as "a/b", the form
            // parse() stores it under.
            const QString lookedUp = key.split('/', Qt::SkipEmptyParts).join('/');
            ASSERT_TRUE(values.value(lookedUp) == expected)
                << text << "\nkey " << key.toStdString() << ": " << shown(values.value(lookedUp))
                << " where QSettings reads " << shown(expected);
        }
    }
}

} // namespace
} // namespace tavelle
