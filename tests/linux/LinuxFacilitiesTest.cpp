/*
 * Tests the Linux services around typing: the protection of process memory, the quote language of
 * a keyboard layout, the preferred languages and the log sink. Layout data comes from literal XML,
 * except in FromXkeyboardConfig, which loads the registry installed on the system. Log sinks write
 * to temporary files, which are rewound and read back. The last test joins the parts: keys from a
 * FakePlatform pass through KeyTap and QuoteDecider, and both log to one sink whose output is then
 * searched.
 */
#include "platform/fake/FakePlatform.h"
#include "platform/linux/LinuxTypingPlatform.h"
#include "platform/linux/journal/JournalLogSink.h"
#include "platform/linux/keyboard/LayoutLanguages.h"
#include "platform/linux/locale/PreferredLanguages.h"
#include "platform/linux/processes/ProcessMemory.h"
#include "typing/KeyTap.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace tavelle;

// In a child, so that the test process itself stays as it was.
TEST(ProcessMemory, TheProcessIsNotDumpable) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this a process that was not dumpable to begin with would pass, whatever the call
        // did.
        const bool before = prctl(PR_GET_DUMPABLE) == 1;
        const bool done = keepProcessMemoryPrivate();
        // The child reports through its exit status, since a failed expectation there would not
        // reach the parent. _exit also keeps it from running the test program's exit handlers and
        // flushing copied output buffers.
        _exit(before && done && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LayoutLanguages, FromXkeyboardConfig) {
    const auto languages = LayoutLanguages::load();
    ASSERT_TRUE(languages) << languages.error();
    // Variants such as nodeadkeys and intl get the language of their layout. A layout whose
    // language has no QuoteLanguage and a layout that does not exist give the same nullopt.
    const std::pair<LayoutName, std::optional<QuoteLanguage>> cases[] = {
        {{"de", ""}, QuoteLanguage::german},
        {{"de", "nodeadkeys"}, QuoteLanguage::german},
        {{"at", ""}, QuoteLanguage::german},
        {{"us", ""}, QuoteLanguage::english},
        {{"us", "intl"}, QuoteLanguage::english},
        {{"gb", ""}, QuoteLanguage::english},
        {{"fr", ""}, QuoteLanguage::french},
        {{"pl", ""}, QuoteLanguage::polish},
        {{"se", ""}, QuoteLanguage::swedish},
        {{"jp", ""}, std::nullopt},
        {{"no-such-layout", ""}, std::nullopt},
    };
    for (const auto& [name, language] : cases)
        EXPECT_EQ(languages->quoteLanguage(name), language)
            << name.layout << "(" << name.variant << ")";
}

TEST(LayoutLanguages, VariantsOverrideTheirLayout) {
    // The variant fr has a language list of its own, which replaces the layout's: the result is
    // fra alone, not ger and fra. The variant legacy has none and inherits ger. The layout "empty"
    // has nothing to inherit from.
    const auto languages = LayoutLanguages::parse(R"(<?xml version="1.0"?>
<xkbConfigRegistry><layoutList>
  <layout><configItem><name>ch</name><languageList><iso639Id>ger</iso639Id></languageList></configItem>
    <variantList>
      <variant><configItem><name>fr</name><languageList><iso639Id>fra</iso639Id></languageList></configItem></variant>
      <variant><configItem><name>legacy</name></configItem></variant>
    </variantList></layout>
  <layout><configItem><name>empty</name></configItem></layout>
</layoutList></xkbConfigRegistry>)");
    ASSERT_TRUE(languages);
    EXPECT_EQ(languages->quoteLanguage({"ch", ""}), QuoteLanguage::german);
    EXPECT_EQ(languages->quoteLanguage({"ch", "legacy"}), QuoteLanguage::german);
    EXPECT_EQ(languages->languages({"ch", "fr"}), std::vector<std::string>{"fra"});
    EXPECT_EQ(languages->quoteLanguage({"ch", "fr"}), QuoteLanguage::french);
    EXPECT_EQ(languages->quoteLanguage({"empty", ""}), std::nullopt);

    // Truncated XML, another root element and empty input are failures, not a registry without
    // layouts, so a caller can tell bad data from an unknown layout.
    EXPECT_FALSE(LayoutLanguages::parse("<xkbConfigRegistry><layoutList>"));
    EXPECT_FALSE(LayoutLanguages::parse("<other/>"));
    EXPECT_FALSE(LayoutLanguages::parse(""));
    EXPECT_FALSE(LayoutLanguages::load("/nonexistent/evdev.xml"));
    // An entity from outside is never fetched or expanded.
    const auto external = LayoutLanguages::parse(R"(<?xml version="1.0"?>
<!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>
<xkbConfigRegistry><layoutList><layout><configItem><name>&e;</name></configItem></layout></layoutList></xkbConfigRegistry>)");
    // Either outcome is accepted: the parser may refuse the document, or take it with the entity
    // left out. In the second case no layout may carry a line of the file as its name.
    if (external) {
        EXPECT_TRUE(external->languages({"root:x:0:0:root:/root:/bin/bash", ""}).empty());
    }
}

// A keymap names its groups by these descriptions (KWin's, as its input method gets it).
TEST(LayoutLanguages, LayoutsByTheirDescription) {
    const auto layouts = LayoutLanguages::parse(R"(<?xml version="1.0"?>
<xkbConfigRegistry><layoutList>
  <layout><configItem><name>de</name><description>German</description></configItem>
    <variantList>
      <variant><configItem><name>nodeadkeys</name><description>German (no dead keys)</description></configItem></variant>
    </variantList></layout>
  <layout><configItem><name>us</name><description>English (US)</description></configItem></layout>
</layoutList></xkbConfigRegistry>)");
    ASSERT_TRUE(layouts);
    EXPECT_EQ(layouts->describedAs("German"), (LayoutName{"de", ""}));
    // Descriptions are compared whole: "German" gives the layout itself, although the variant's
    // description begins with the same word.
    EXPECT_EQ(layouts->describedAs("German (no dead keys)"), (LayoutName{"de", "nodeadkeys"}));
    EXPECT_EQ(layouts->describedAs("English (US)"), (LayoutName{"us", ""}));
    EXPECT_EQ(layouts->describedAs("Klingon"), std::nullopt);
}

TEST(PreferredLanguages, FromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> languages;
    };
    // LANGUAGE is a list and comes before LANG, so fr:en_GB with LANG de_DE.UTF-8 gives fr, en-GB,
    // de-DE. The encoding and the @ part are cut off and the underscore becomes a dash:
    // sr_RS@latin gives sr-RS. C and POSIX name no language and are skipped, and so are the empty
    // items of "::de".
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
        {{{"LANGUAGE", "fr:en_GB"}, {"LANG", "de_DE.UTF-8"}}, {"fr", "en-GB", "de-DE"}},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "en_US.UTF-8"}}, {"en-US"}},
        {{{"LC_ALL", "C.UTF-8"}}, {}},
        {{{"LC_MESSAGES", "sr_RS@latin"}}, {"sr-RS"}},
        {{{"LANGUAGE", "::de"}}, {"de"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // Behaves like the C function: null for a variable that is not set. The pointers lead into
        // the case's own map, which outlives the call.
        const auto getenv = [&](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(PreferredLanguages::fromEnvironment(getenv), c.languages);
    }
}

TEST(JournalLogSink, FallsBackOnStandardError) {
    // A temporary file is no connection to the journal, so the sink has to use its plain text
    // form.
    std::FILE* stream = std::tmpfile();
    ASSERT_TRUE(stream);
    JournalLogSink sink(stream);
    EXPECT_FALSE(sink.usesJournal());
    sink.write("KeyTap", "Key tap started");
    sink.write("Decision", "100% sure %s %n"); // never read as a format
    // A stream open for both directions must be repositioned between writing and reading; this
    // also flushes the lines.
    std::rewind(stream);
    char buffer[256] = {};
    const size_t size = std::fread(buffer, 1, sizeof buffer - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer, size),
              "tavelle[KeyTap]: Key tap started\ntavelle[Decision]: 100% sure %s %n\n");
}

TEST(LinuxTypingPlatform, KeyboardLanguageOfTheActiveLayout) {
    // The keymap is null on purpose of the interface only: the language has to come from the name
    // of the active layout.
    struct Keyboard final : KeyboardLayout {
        std::optional<LayoutName> layout;
        std::shared_ptr<xkb_keymap> keymap() override { return nullptr; }
        std::optional<LayoutName> activeLayout() override { return layout; }
    } keyboard;
    LinuxTypingPlatform platform;
    EXPECT_EQ(platform.keyboardLanguage(keyboard), std::nullopt);
    // The same platform object answers for all the layouts, so an answer kept from the first call
    // would show here.
    keyboard.layout = LayoutName{"de", "nodeadkeys"};
    EXPECT_EQ(platform.keyboardLanguage(keyboard), QuoteLanguage::german);
    keyboard.layout = LayoutName{"us", "intl"};
    EXPECT_EQ(platform.keyboardLanguage(keyboard), QuoteLanguage::english);
}

// A canary word typed through the whole pipeline with the debug log on reaches no log line.
TEST(JournalLogSink, NoTypedTextReachesTheLog) {
    std::FILE* stream = std::tmpfile();
    ASSERT_TRUE(stream);
    JournalLogSink log(stream);
    FakePlatform platform;
    // Gives the focused process the name Notes, which the decision line searched for below begins
    // with.
    platform.apps.apps[platform.pid] = AppInfo{"org.example.Notes", "Notes"};
    QuoteDecider::Platform services = platform.deciderPlatform();
    // The decider logs through these services and the tap through its own argument. Both get the
    // same sink, so one file holds the lines of both.
    services.log = &log;
    QuoteDecider decider(services, std::make_shared<LanguageDetector>(nullptr), nullptr);
    DetectionSettings settings;
    settings.keepsDebugLog = true;
    decider.resolver().setSettings(settings);
    KeyTap tap(decider, platform.keys, platform.injector, DeadKeys(nullptr, nullptr), &log);
    ASSERT_TRUE(tap.start());

    // Double quotes, single quotes and an apostrophe make the decider and the tap act, with the
    // canary before, inside and after them. BackSpace and the interruption then take the paths
    // that log something other than a decision.
    platform.type("Quokkasalat says \"Quokkasalat\" and 'Quokkasalat' isn't Quokkasalat'");
    platform.keys.press(platform.keyboard.key(XKB_KEY_BackSpace));
    platform.keys.switchOff(KeySourceInterruption::timeout);

    std::rewind(stream);
    std::string written;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
        written.append(chunk, n);
    std::fclose(stream);
    // These two lines prove that the debug log was on and that both parts wrote to it; with an
    // empty log the searches below would pass without meaning.
    EXPECT_NE(written.find("tavelle[Decision]: Notes text: "), std::string::npos) << written;
    EXPECT_NE(written.find("tavelle[KeyTap]: Rewrite: deleted"), std::string::npos) << written;
    // The two halves are searched for apart, so a word cut off or split in a log line is found as
    // well.
    EXPECT_EQ(written.find("Quokka"), std::string::npos) << written;
    EXPECT_EQ(written.find("salat"), std::string::npos) << written;
}
