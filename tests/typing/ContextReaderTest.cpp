#include "typing/ContextReader.h"

#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeClock.h"

#include <gtest/gtest.h>

using namespace tavelle;
using namespace std::chrono_literals;

namespace {

constexpr int32_t pid = 4242;

// Digits make every position's character easy to predict: position i holds '0' + i % 10.
std::string digits(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('0' + i % 10);
    return text;
}

// Members are initialised in the order they are declared, so clock and field must stand before
// accessibility, which takes them, and accessibility before reader.
struct Reader {
    FakeClock clock;
    FakeTextField field{digits(1200)};
    FakeAccessibility accessibility{field, pid, &clock};
    std::map<int32_t, std::optional<uint64_t>> startTimes;
    int appReads = 0;
    ContextReader reader{accessibility, clock,
                         [this](int32_t p) {
                             // A pid without an entry gets the fixed start time 7 and so looks
                             // like the same process on each lookup. An entry that holds nullopt
                             // stands for a start time that cannot be read.
                             auto found = startTimes.find(p);
                             return found == startTimes.end() ? std::optional<uint64_t>(7)
                                                              : found->second;
                         },
                         [this](int32_t p) {
                             // Counts the lookups that the reader's cache did not answer.
                             ++appReads;
                             return AppInfo{"org.example.App" + std::to_string(p), "App"};
                         }};
};

} // namespace

TEST(ContextReader, ReadsAWindowOfTextBeforeTheCursor) {
    struct Case {
        int64_t caret;
        int64_t selected;
        std::string before;
        std::optional<std::string> after;
    };
    const std::string text = digits(1200);
    const Case cases[] = {
        {0, 0, "", "0"},
        {120, 0, text.substr(0, 120), "0"},
        {1000, 0, text.substr(700, 300), "0"},
        {10, 5, text.substr(0, 10), "5"},
        {1200, 0, text.substr(900), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caret);
        Reader r;
        r.field.select({c.caret, c.selected});
        const auto context = r.reader.read(pid);
        ASSERT_TRUE(context);
        EXPECT_EQ(std::string_view(context->before), c.before);
        EXPECT_EQ(context->after, c.after);
        ASSERT_TRUE(context->field);
        EXPECT_EQ(context->field->cursor, c.caret);
        EXPECT_EQ(context->field->characters, 1200);
        EXPECT_EQ(context->window, "4242-1");
        EXPECT_FALSE(context->isSecureField);
        // No text is asked for an empty range before the cursor.
        const auto names = r.accessibility.callNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "text"), c.caret == 0 ? 1 : 2);
    }
}

TEST(ContextReader, PositionsCountCodePoints) {
    Reader r;
    // 17 code points, but more bytes: the caret at 8 stands behind the emoji and its space, which
    // is byte 13. Counted in bytes, 8 would fall just before the emoji.
    r.field.setText("Grüße 👋 an „dich“");
    r.field.moveCaret(8);
    const auto context = r.reader.read(pid);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->before, "Grüße 👋 ");
    EXPECT_EQ(context->after, "a");
    EXPECT_EQ(context->field->characters, 17);
}

TEST(ContextReader, APasswordFieldStopsTheRead) {
    Reader r;
    r.accessibility.role = ElementRole{"password text", std::nullopt, true, false};
    const auto context = r.reader.read(pid);
    ASSERT_TRUE(context);
    // A context is still returned, marked as secure and with empty text, so a caller can tell a
    // password field from a failed read.
    EXPECT_EQ(*context, (CursorContext{"", std::nullopt, std::nullopt, true, false, "password text",
                                       std::nullopt, false}));
    // The role has to be asked before the selection and the text, or content of the password field
    // would already have been fetched.
    EXPECT_EQ(r.accessibility.callNames(), (std::vector<std::string>{"focusedElement", "role"}));
}

TEST(ContextReader, RoleSearchFieldAndPlaceholder) {
    struct Case {
        ElementRole role;
        std::optional<std::string> placeholder;
        std::string expectedRole;
        bool isSearchField;
        bool hasPlaceholder;
    };
    // The two role names are joined by a space, which is left out when the first is empty. An
    // empty placeholder counts as having none.
    const Case cases[] = {
        {{"entry", std::nullopt, false, false}, std::nullopt, "entry", false, false},
        {{"entry", "searchbox", false, true}, "Search", "entry searchbox", true, true},
        {{"", std::nullopt, false, false}, "", "", false, false},
        {{"", "searchbox", false, true}, "x", "searchbox", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedRole);
        Reader r;
        r.accessibility.role = c.role;
        r.accessibility.placeholder = c.placeholder;
        const auto context = r.reader.read(pid);
        ASSERT_TRUE(context);
        EXPECT_EQ(context->role, c.expectedRole);
        EXPECT_EQ(context->isSearchField, c.isSearchField);
        EXPECT_EQ(context->field->hasPlaceholder, c.hasPlaceholder);
    }
}

TEST(ContextReader, MissingPartsAndFailures) {
    struct Case {
        std::string failing;
        bool readable;
    };
    // Without an element, a selection or text there is no context at all; the other parts are
    // optional and their failure leaves the rest readable.
    const Case cases[] = {
        {"focusedElement", false}, {"selection", false},     {"text", false},       {"role", true},
        {"focusedWindow", true},   {"characterCount", true}, {"placeholder", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        Reader r;
        // With the caret at 0 no text before the cursor would be requested, so the "text" case
        // needs a caret further in.
        r.field.moveCaret(5);
        r.accessibility.failing = {c.failing};
        const auto context = r.reader.read(pid);
        EXPECT_EQ(context.has_value(), c.readable);
        if (context && c.failing == "focusedWindow") {
            EXPECT_FALSE(context->window);
        }
        if (context && c.failing == "characterCount") {
            EXPECT_FALSE(context->field->characters);
        }
    }
    Reader unfocused;
    unfocused.accessibility.hasFocus = false;
    EXPECT_FALSE(unfocused.reader.read(pid));
    // The fake's field belongs to pid 4242, so asking for 4243 finds no focused element.
    Reader otherProcess;
    EXPECT_FALSE(otherProcess.reader.read(pid + 1));
}

TEST(ContextReader, TheBudgetBoundsEveryCallAndCutsSlowReads) {
    // Each call takes 12 ms: the text before the cursor is read at 36 ms, the character
    // after it at 48 ms; nothing more is asked once 50 ms are spent.
    Reader r;
    r.field.moveCaret(100);
    r.accessibility.callCost = 12ms;
    const auto context = r.reader.read(pid);
    ASSERT_TRUE(context);
    EXPECT_EQ(std::string_view(context->before), digits(100));
    EXPECT_EQ(context->after, "0");
    EXPECT_FALSE(context->window);
    EXPECT_FALSE(context->field->characters);
    EXPECT_FALSE(context->field->hasPlaceholder);
    std::vector<std::pair<std::string, int64_t>> calls;
    for (const auto& call : r.accessibility.calls)
        calls.emplace_back(call.name, call.timeout.count());
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int64_t>>{{"focusedElement", 50000},
                                                                   {"role", 38000},
                                                                   {"selection", 26000},
                                                                   {"text", 14000},
                                                                   {"text", 2000}}));

    // Slower still: the text before the cursor is never read, so there is no context.
    Reader slow;
    slow.field.moveCaret(100);
    slow.accessibility.callCost = 20ms;
    EXPECT_FALSE(slow.reader.read(pid));
    EXPECT_EQ(slow.accessibility.calls.size(), 3u);

    // The next read starts a new budget.
    slow.accessibility.callCost = 0ms;
    EXPECT_TRUE(slow.reader.read(pid));
}

TEST(ContextReader, CachesApplicationsByStartTime) {
    Reader r;
    r.startTimes[10] = 100;
    EXPECT_EQ(r.reader.app(10).desktopID, "org.example.App10");
    r.reader.app(10);
    EXPECT_EQ(r.appReads, 1);

    r.startTimes[10] = 200; // the pid now belongs to a new process
    r.reader.app(10);
    EXPECT_EQ(r.appReads, 2);

    r.startTimes[11] = std::nullopt; // unreadable start times are never served from the cache
    r.reader.app(11);
    r.reader.app(11);
    EXPECT_EQ(r.appReads, 4);
    EXPECT_TRUE(r.accessibility.calls.empty());
}

TEST(ContextReader, TheCacheIsEmptiedWhenFull) {
    Reader r;
    for (int32_t p = 1; p <= 64; ++p)
        r.reader.app(p);
    EXPECT_EQ(r.reader.cachedApps(), 64u);
    // A hit on a full cache must not empty it.
    r.reader.app(1);
    EXPECT_EQ(r.reader.cachedApps(), 64u);
    r.reader.app(65);
    // The 65th application clears all 64 entries and is then stored as the only one.
    EXPECT_EQ(r.reader.cachedApps(), 1u);
}

namespace {

// An application that answers nonsense: positions beyond any text, more text than asked.
struct HostileAccessibility final : Accessibility {
    // Set by the test before each read. Element answers with these through its owner reference,
    // ignoring the range and the timeout it is given.
    TextRange selection;
    std::string text;
    struct Element final : AccessibleElement {
        HostileAccessibility& owner;
        explicit Element(HostileAccessibility& o) : owner(o) {}
        // The name is a byte that is not valid UTF-8.
        std::optional<ElementRole> role(Timeout) override {
            return ElementRole{"\xff", {}, false, false};
        }
        std::optional<TextRange> selection(Timeout) override { return owner.selection; }
        std::optional<std::string> text(TextRange, Timeout) override { return owner.text; }
        std::optional<int64_t> characterCount(Timeout) override { return -3; }
        std::optional<std::string> placeholder(Timeout) override { return std::nullopt; }
    };
    std::unique_ptr<AccessibleElement> focusedElement(int32_t, Timeout) override {
        return std::make_unique<Element>(*this);
    }
    std::optional<std::string> focusedWindow(int32_t, Timeout) override { return std::nullopt; }
};

} // namespace

TEST(ContextReader, NonsenseFromTheApplicationStaysBounded) {
    FakeClock clock;
    HostileAccessibility hostile;
    ContextReader reader(hostile, clock, nullptr, nullptr);
    const std::string huge = std::string(100000, 'x') + "ä" + std::string(2399, 'y');

    const std::pair<TextRange, bool> cases[] = {
        {{INT64_MAX, INT64_MAX}, false}, {{-1, 0}, false},
        {{5, INT64_MAX}, true},          {{400, -7}, true},
        {{1'000'000, 0}, true},
    };
    for (const auto& [selection, readable] : cases) {
        SCOPED_TRACE(selection.location);
        hostile.selection = selection;
        hostile.text = huge;
        const auto context = reader.read(1);
        ASSERT_EQ(context.has_value(), readable);
        if (context) {
            EXPECT_LE(context->before.size(), 2401u);
            // Eight code points per position asked for, at most.
            EXPECT_EQ(std::string_view(context->before), selection.location >= 300
                                                             ? "ä" + std::string(2399, 'y')
                                                             : std::string(40, 'y'));
        }
    }
    EXPECT_EQ(reader.app(7), (AppInfo{std::nullopt, "pid 7"}));
}
