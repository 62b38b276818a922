#pragma once

#include "core/AppRule.h"
#include "core/LanguageResolver.h"
#include "core/QuoteEngine.h"
#include "core/TextBeforeCursor.h"
#include "core/TextChoice.h"
#include "typing/AppLookup.h"
#include "typing/ContextReader.h"
#include "typing/DecisionReport.h"
#include "typing/EditDecider.h"
#include "typing/LogSink.h"
#include "typing/TerminalDetector.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// Connects a quote key to the quote engine: finds the application and its rule, reads the
// focused field unless the rule makes that pointless, resolves the language, asks the
// engine, reports the decision and answers the edit to type.
class QuoteDecider final : public EditDecider {
public:
    using Rules = std::map<std::string, AppRule>; // by desktop id, case-sensitive
    using ReportCallback = std::function<void(const DecisionReport&)>;

    // What the decider reaches the system through; all of it must outlive the decider.
    struct Platform {
        Accessibility& accessibility;
        ProcessTable& processes;
        AppLookup& apps;
        Clock& clock;
        // The active keyboard layout's language; looked up on every decision.
        std::function<std::optional<QuoteLanguage>()> keyboardLanguage;
        // The user's preferred languages as language tags, most preferred first.
        std::function<std::vector<std::string>()> preferredLanguages;
        LogSink* log = nullptr;
    };

    QuoteDecider(Platform platform, std::shared_ptr<LanguageDetector> detector,
                 ReportCallback reportDecision);

    Answer decide(std::string_view quote, std::string_view typed, int32_t pid) override;
    void forgetTyped() override;
    bool keepsDebugLog() const override { return resolver_.settings().keepsDebugLog; }

    const Rules& rules() const { return rules_; }
    void setRules(Rules rules) { rules_ = std::move(rules); }
    LanguageResolver& resolver() { return resolver_; }
    // The user's settings, their languages completed from the system's (DetectionSettings'
    // effectiveLanguages): the languages recognised and the quote style of each.
    void setSettings(const DetectionSettings& settings);
    const QuoteStyles& styles() const { return engine_.styles(); }
    ContextReader& reader() { return reader_; }
    TerminalDetector& terminals() { return terminals_; }

    // The text a decision judges (TextChoice::choose) and how many of its last characters
    // came through the key tap, segmenting each text once.
    struct ChosenText {
        TextBeforeCursor text;
        TextSource source;
        size_t rewritable; // the common ending of the text and the typed text
    };
    static ChosenText chooseText(const std::optional<std::string_view>& accessibility,
                                 std::string_view typed);

    // Whether the typing run may be a password being typed, for a field that cannot be read:
    // one word with no quote of Tavelle's in it.
    static bool mayBeSecret(std::string_view typed);

    // The "Decision" log line for a report.
    static std::string logLine(const DecisionReport& report, const Decision& decision,
                               const std::optional<CursorContext>& context, std::string_view quote);

private:
    // The closing quote's edit when the pair's opening is given the language recognised now.
    struct Revision {
        Decision decision;
        FollowUp::Rewrite edit;
        QuoteLanguage from; // the opening's language before
    };
    std::optional<Revision> reviseOpening(std::string_view typed, int32_t pid,
                                          const ChosenText& chosen, const Decision& closing);

    // The last opening double quote this decider typed: the end of the typed text through it,
    // kept for the typing run it belongs to.
    struct TypedOpening {
        int32_t pid;
        WipedString tail;
        QuoteLanguage language; // whose mark was typed
    };
    // The language of the double quote still open, when it is the opening this decider typed.
    std::optional<QuoteLanguage> typedOpeningLanguage(std::string_view typed, int32_t pid,
                                                      const ChosenText& chosen,
                                                      QuoteLanguage language) const;
    std::optional<TypedOpening> typedOpening_;

    Platform platform_;
    Rules rules_;
    QuoteEngine engine_;
    std::shared_ptr<LanguageDetector> detector_; // shared with the resolver
    LanguageResolver resolver_;
    ContextReader reader_;
    TerminalDetector terminals_;
    ReportCallback reportDecision_;
};

} // namespace tavelle
