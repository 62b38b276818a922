#include "tools/cli/PipelineRetyper.h"

#include "core/Unicode.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace tavelle::cli {

namespace {

// A recognizer sure of one language, for runs with the language fixed.
class FixedLanguageRecognizer final : public LanguageRecognizer {
public:
    explicit FixedLanguageRecognizer(QuoteLanguage language) : code_(rawValue(language)) {}
    void reset() override {}
    void processString(std::string_view) override {}
    std::map<std::string, double> languageHypotheses(size_t) const override {
        return {{code_, 1.0}};
    }

private:
    std::string code_;
};

} // namespace

PipelineRetyper::PipelineRetyper(std::shared_ptr<LanguageDetector> detector,
                                 std::optional<std::string> fixedCode,
                                 std::vector<std::string> systemLanguages,
                                 std::vector<std::string> languages)
    : decider_(platform_.deciderPlatform(),
               fixedCode ? std::make_shared<LanguageDetector>(
                               std::make_unique<FixedLanguageRecognizer>(
                                   quoteLanguageFromCode(*fixedCode).value_or(QuoteLanguage::english)))
                         : std::move(detector),
               nullptr),
      tap_(decider_, platform_.keys, platform_.injector, DeadKeys(nullptr, nullptr)) {
    platform_.preferredLanguages = std::move(systemLanguages);
    const std::optional<QuoteLanguage> fixedLanguage =
        fixedCode ? quoteLanguageFromCode(*fixedCode) : std::nullopt;
    DetectionSettings settings;
    settings.languages = effectiveLanguages(languages, platform_.preferredLanguages);
    if (fixedCode)
        settings.languages.insert(settings.languages.begin(), *fixedCode);
    decider_.setSettings(settings);
    // Convert has always judged the last 300 user-perceived characters of the field.
    platform_.accessibility.countsCharacters = true;
    platform_.apps.apps[platform_.pid] = AppInfo{desktopID, "tavelle-cli convert"};
    // A text too short to judge still comes out in the fixed language.
    if (fixedLanguage)
        decider_.setRules({{desktopID, AppRule{QuoteMode::automatic, fixedLanguage, false}}});
    tap_.start();
}

std::string PipelineRetyper::retype(std::string_view text, const std::string& window) {
    platform_.field.setText("");
    platform_.accessibility.window = window;
    platform_.keys.click(); // a new field: the typing run starts afresh

    const SegmentedText characters(text);
    KeyEvent event;
    event.pid = platform_.pid;
    for (size_t i = 0; i < characters.size(); ++i) {
        event.text = characters.character(i);
        // Only the keys the pipeline tells apart need their keysym. A file's line breaks and
        // tabs are its text, committed as text: not the keys that end a typing run.
        if (event.text == "\"")
            event.keysym = XKB_KEY_quotedbl;
        else if (event.text == "'")
            event.keysym = XKB_KEY_apostrophe;
        else
            event.keysym = 0;
        platform_.keys.press(event);
    }
    return platform_.field.text();
}

} // namespace tavelle::cli
