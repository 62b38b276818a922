#include "typing/QuoteDecider.h"

#include "core/TextBeforeCursor.h"
#include "core/TextChoice.h"
#include "core/Unicode.h"

namespace tavelle {

QuoteDecider::QuoteDecider(Platform platform, std::shared_ptr<LanguageDetector> detector,
                           ReportCallback reportDecision)
    : platform_(std::move(platform)), engine_(CodeCheckTuning::standard()),
      resolver_(DetectionSettings(), std::move(detector)),
      reader_(
          platform_.accessibility, platform_.clock,
          [processes = &platform_.processes](int32_t pid) { return processes->startTime(pid); },
          [apps = &platform_.apps](int32_t pid) { return apps->appFor(pid); }),
      terminals_(platform_.processes), reportDecision_(std::move(reportDecision)) {}

EditDecider::Answer QuoteDecider::decide(std::string_view quote, std::string_view typed,
                                         int32_t pid) {
    const AppInfo app = reader_.app(pid);
    AppRule rule = AppRule::standard();
    if (app.bundleID)
        if (auto found = rules_.find(*app.bundleID); found != rules_.end())
            rule = found->second;

    std::optional<CursorContext> context;
    bool isTerminal = false;
    const double now = platform_.clock.wallNow();
    const bool readsField =
        rule.quoteMode != QuoteMode::alwaysStraight && rule.quoteMode != QuoteMode::off;
    if (readsField) {
        context = reader_.read(pid);
        if (context && context->isSecureField)
            return Answer::secureField();
    }
    const ChosenText chosen = chooseText(
        context ? std::optional<std::string_view>(context->before) : std::nullopt, typed);
    const TextBeforeCursor& text = chosen.text;
    if (readsField)
        isTerminal =
            terminals_.isTerminal(pid, context ? context->isTerminal : std::optional<bool>(), now);

    LanguageInputs inputs;
    inputs.window = context && context->window ? *context->window : app.name;
    inputs.appDefault = rule.defaultLanguage;
    inputs.keyboardLanguage =
        platform_.keyboardLanguage ? platform_.keyboardLanguage() : std::nullopt;
    if (platform_.preferredLanguages)
        inputs.systemLanguages = platform_.preferredLanguages();
    inputs.now = now;
    const LanguageResolution resolution = resolver_.resolve(text, inputs);

    AppContext appContext;
    appContext.appRule = rule;
    appContext.isTerminal = isTerminal;
    appContext.isSearchField = context && context->isSearchField;
    // A field that lags behind the typing also reports a stale character after its caret.
    if (context && chosen.source == TextSource::accessibility)
        appContext.characterAfter = context->after;
    appContext.detectedLanguage = resolution.language;
    appContext.languageConfidence = resolution.confidence;
    appContext.rewritableCharacters = static_cast<int>(chosen.rewritable);

    const Decision decision = engine_.decide(quote, text, appContext);

    DecisionReport report;
    report.appName = app.name;
    report.bundleID = app.bundleID;
    if (context)
        report.fieldRole = context->role;
    report.rule = decision.rule;
    report.language = decision.language;
    report.languageSource = decision.languageSource == Decision::LanguageSource::openingQuote
                                ? "openingQuote"
                                : std::string(rawValue(resolution.source));
    report.confidence = resolution.confidence;
    report.codeSignals = decision.codeSignals;
    report.textSource = chosen.source;
    report.characters = static_cast<int64_t>(text.characters().size());
    if (context)
        report.field = context->field;

    if (keepsDebugLog() && platform_.log)
        platform_.log->write("Decision", logLine(report, decision, context, quote));
    if (reportDecision_)
        reportDecision_(report);

    switch (decision.output.kind) {
    case Decision::Output::Kind::replace:
        return FollowUp::Rewrite{0, decision.output.character};
    case Decision::Output::Kind::rewrite:
        return FollowUp::Rewrite{decision.output.deleteCount, decision.output.insert};
    case Decision::Output::Kind::keep:
        break;
    }
    return std::nullopt;
}

namespace {

// TextChoice's common ending, over texts segmented already: characters matching from the
// end by canonical equivalence.
size_t commonEnding(const SegmentedText& a, const SegmentedText& b) {
    size_t count = 0;
    while (count < a.size() && count < b.size() &&
           unicode::canonicallyEqual(a.character(a.size() - 1 - count),
                                     b.character(b.size() - 1 - count)))
        ++count;
    return count;
}

} // namespace

QuoteDecider::ChosenText
QuoteDecider::chooseText(const std::optional<std::string_view>& accessibility,
                         std::string_view typed) {
    if (!accessibility) {
        TextBeforeCursor text(typed);
        const size_t all = text.characters().size();
        return {std::move(text), TextSource::typed, all};
    }
    TextBeforeCursor field(*accessibility);
    if (typed.empty())
        return {std::move(field), TextSource::accessibility, 0};
    // The field agrees when the common ending covers the last `agreement` typed characters,
    // or all of them when fewer were typed: one walk answers both questions.
    const SegmentedText typedText(typed);
    const size_t common = commonEnding(field.characters(), typedText);
    if (common >= TextChoice::agreement || common == typedText.size())
        return {std::move(field), TextSource::accessibility, common};
    return {TextBeforeCursor(typed), TextSource::typedOverAccessibility, typedText.size()};
}

std::string QuoteDecider::logLine(const DecisionReport& report, const Decision& decision,
                                  const std::optional<CursorContext>& context,
                                  std::string_view quote) {
    std::string signals;
    for (CodeSignal signal : decision.codeSignals) {
        if (!signals.empty())
            signals += ',';
        signals += rawValue(signal);
    }
    std::string line = report.appName;
    line += ' ';
    line += context ? context->role : std::string("-");
    line += ": ";
    line += rawValue(decision.rule);
    line += ' ';
    line += decision.language ? std::string(rawValue(*decision.language)) : "straight";
    line += " from " + report.languageSource;
    line += ", signals [" + signals + "], text ";
    line += rawValue(report.textSource);
    line += ' ' + std::to_string(report.characters) + " chars, typed ";
    line += quote == "\"" ? "double" : "single";
    return line;
}

} // namespace tavelle
