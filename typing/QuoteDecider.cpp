#include "typing/QuoteDecider.h"

#include "core/TextBeforeCursor.h"
#include "core/TextChoice.h"
#include "core/Unicode.h"

namespace tavelle {

namespace {

// How much of the typed text through an opening quote identifies it later.
constexpr size_t openingTailCharacters = 32;

} // namespace

QuoteDecider::QuoteDecider(Platform platform, std::shared_ptr<LanguageDetector> detector,
                           ReportCallback reportDecision)
    : platform_(std::move(platform)), engine_(CodeCheckTuning::standard()), detector_(detector),
      resolver_(DetectionSettings(), std::move(detector)),
      reader_(
          platform_.accessibility, platform_.clock,
          [processes = &platform_.processes](int32_t pid) { return processes->startTime(pid); },
          [apps = &platform_.apps](int32_t pid) { return apps->appFor(pid); }),
      terminals_(platform_.processes), reportDecision_(std::move(reportDecision)) {}

void QuoteDecider::setSettings(const DetectionSettings& settings) {
    DetectionSettings effective = settings;
    effective.languages = effectiveLanguages(
        settings.languages, platform_.preferredLanguages ? platform_.preferredLanguages()
                                                         : std::vector<std::string>());
    QuoteStyles styles(effective.languages);
    if (!(styles == engine_.styles()))
        engine_.setStyles(std::move(styles));
    resolver_.setSettings(effective);
}

EditDecider::Answer QuoteDecider::decide(std::string_view quote, std::string_view typed,
                                         int32_t pid) {
    if (typedOpening_ && typedOpening_->pid != pid)
        typedOpening_.reset(); // another application's: nothing of it is kept
    const AppInfo app = reader_.app(pid);
    AppRule rule = AppRule::standard();
    if (app.desktopID)
        if (auto found = rules_.find(*app.desktopID); found != rules_.end())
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
    const LanguageResolution resolution = resolver_.resolve(text.withoutQuotedTerms(), inputs);

    AppContext appContext;
    // A field that cannot be read (an application without accessibility) may take a password:
    // a quote within the run's first word keeps its key's character (see mayBeSecret).
    appContext.isSecureInput =
        readsField && !context && rule.quoteMode == QuoteMode::automatic && mayBeSecret(typed);
    appContext.appRule = rule;
    appContext.isTerminal = isTerminal;
    appContext.isSearchField = context && context->isSearchField;
    appContext.isURLField = context && context->isURLField;
    // A field that lags behind the typing also reports a stale character after its caret.
    if (context && chosen.source == TextSource::accessibility)
        appContext.characterAfter = context->after;
    appContext.detectedLanguage = resolution.language;
    appContext.languageConfidence = resolution.confidence;
    appContext.rewritableCharacters = static_cast<int>(chosen.rewritable);
    if (quote == "\"")
        appContext.openingLanguage = typedOpeningLanguage(typed, pid, chosen, resolution.language);

    Decision decision = engine_.decide(quote, text, appContext);
    std::optional<Revision> revision;
    if (quote == "\"" && decision.output.kind == Decision::Output::Kind::replace)
        revision = reviseOpening(typed, pid, chosen, decision);
    if (revision) {
        // The quoted words told the writer's language: the window keeps it, as for any text.
        resolver_.remember(*revision->decision.language, inputs);
        decision = revision->decision;
        typedOpening_.reset();
    } else if (decision.output.kind == Decision::Output::Kind::replace && decision.language &&
               decision.output.character.starts_with(
                   engine_.styles().of(*decision.language).doubleOpen)) {
        WipedString typedThrough(typed);
        typedThrough += decision.output.character;
        const SegmentedText through(typedThrough);
        wipeString(typedThrough);
        typedOpening_ = TypedOpening{
            pid,
            WipedString(through.slice(
                through.size() - std::min(through.size(), openingTailCharacters), through.size())),
            *decision.language};
    }

    DecisionReport report;
    report.appName = app.name;
    report.desktopID = app.desktopID;
    if (context)
        report.fieldRole = context->role;
    report.rule = decision.rule;
    report.language = decision.language;
    report.languageSource = decision.languageSource == Decision::LanguageSource::openingQuote
                                ? "openingQuote"
                            : revision ? std::string(rawValue(LanguageSource::detected))
                                       : std::string(rawValue(resolution.source));
    report.confidence = resolution.confidence;
    report.codeSignals = decision.codeSignals;
    report.textSource = chosen.source;
    report.characters = static_cast<int64_t>(text.characters().size());
    if (context)
        report.field = context->field;
    if (revision)
        report.openingRewrittenFrom = revision->from;

    if (keepsDebugLog() && platform_.log)
        platform_.log->write("Decision", logLine(report, decision, context, quote));
    if (reportDecision_)
        reportDecision_(report);

    if (revision)
        return revision->edit;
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

bool isCurlyQuote(const SegmentedText& text, size_t index) {
    for (int32_t quote : {0x201E, 0x201C, 0x201D, 0x201A, 0x2018, 0x00AB, 0x00BB, 0x2039, 0x203A})
        if (text.is(index, quote))
            return true;
    return false;
}

// Letters, then a space, then letters again: two words at least.
bool holdsSeveralWords(const SegmentedText& text, size_t from) {
    bool letters = false;
    bool spaceAfterLetters = false;
    for (size_t i = from; i < text.size(); ++i) {
        if (text.isLetter(i)) {
            if (spaceAfterLetters)
                return true;
            letters = true;
        } else if (letters && text.isWhitespace(i)) {
            spaceAfterLetters = true;
        }
    }
    return false;
}

} // namespace

bool QuoteDecider::mayBeSecret(std::string_view typed) {
    // A password is one word typed since the focus came; text has a space before long. An
    // opening quote of Tavelle's in the run means text, whose quotes must pair up.
    const SegmentedText run(typed);
    if (run.empty())
        return false;
    for (size_t i = 0; i < run.size(); ++i)
        if (run.isWhitespace(i) || isCurlyQuote(run, i))
            return false;
    return true;
}

void QuoteDecider::forgetTyped() {
    typedOpening_.reset();
}

std::optional<QuoteLanguage> QuoteDecider::typedOpeningLanguage(std::string_view typed,
                                                               int32_t pid,
                                                               const ChosenText& chosen,
                                                               QuoteLanguage language) const {
    if (!typedOpening_ || typedOpening_->pid != pid ||
        chosen.source == TextSource::typedOverAccessibility)
        return std::nullopt;
    const SegmentedText& characters = chosen.text.characters();
    const auto open = chosen.text.openDoubleQuote(engine_.styles(), language);
    if (!open)
        return std::nullopt;
    // As for the revision below: the opening lies in what the key tap saw typed, and it is
    // the one this decider typed there.
    const size_t span = characters.size() - open->index;
    const SegmentedText typedText(typed);
    if (span > chosen.rewritable || typedText.size() < span ||
        !typedText.slice(0, typedText.size() - span + 1).ends_with(typedOpening_->tail))
        return std::nullopt;
    return typedOpening_->language;
}

// The opening quote was given a fallback language (the text before it was too short or
// unclear to judge) and the engine closes in that language; the quoted words now make the
// language clear. One rewrite turns the pair into the recognised language's quotes.
std::optional<QuoteDecider::Revision> QuoteDecider::reviseOpening(std::string_view typed,
                                                                  int32_t pid,
                                                                  const ChosenText& chosen,
                                                                  const Decision& closing) {
    // Only where the field agrees with what was typed.
    if (chosen.source == TextSource::typedOverAccessibility || !typedOpening_ ||
        typedOpening_->pid != pid)
        return std::nullopt;
    // Its language is the one it was typed in, where languages share the mark („), and the
    // key closes it.
    const QuoteLanguage opened = typedOpening_->language;
    if (closing.output.character != engine_.styles().of(opened).doubleClose)
        return std::nullopt;
    const TextBeforeCursor& text = chosen.text;
    const SegmentedText& characters = text.characters();
    const auto open = text.openDoubleQuote(engine_.styles(), opened);
    if (!open)
        return std::nullopt;
    // The opening must lie in what the key tap saw typed, as for the pairing rewrite, and be
    // the one this decider typed there, not one the user typed through the layout.
    const size_t span = characters.size() - open->index;
    if (span > chosen.rewritable)
        return std::nullopt;
    const SegmentedText typedText(typed);
    if (typedText.size() < span ||
        !typedText.slice(0, typedText.size() - span + 1).ends_with(typedOpening_->tail))
        return std::nullopt;
    // A confident recognition of the quoted words with what stands before them. The term
    // being closed counts here, though not for the window's memory.
    const std::optional<QuoteLanguage> recognised = resolver_.detect(text).language;
    if (!recognised || *recognised == opened)
        return std::nullopt;
    const QuoteLanguage now = *recognised;
    // Quotes inside the pair would stay in the other language: leave such a pair alone.
    for (size_t i = open->index + 1; i < characters.size(); ++i)
        if (isCurlyQuote(characters, i))
            return std::nullopt;

    const TextBeforeCursor before =
        TextBeforeCursor(characters.slice(0, open->index)).withoutQuotedTerms();
    // An opening the text before it decided confidently is never revisited.
    if (resolver_.detect(before).language)
        return std::nullopt;
    // Words before the opening that lean to its language: text of that language quoting
    // words of the other one on purpose, like a German sentence naming an English title.
    const LanguageGuess lean = detector_->guess(before.paragraph(), resolver_.languages());
    if (lean.letters > 0 && lean.language == opened)
        return std::nullopt;
    // Text of every language quotes English terms (names, options, a word): one English word
    // in quotes tells the writer's language only after a word that leans to English as well
    // ("Click", not the article "A" that many languages share).
    const bool leansEnglish = lean.letters >= 3 && lean.language == QuoteLanguage::english;
    if (now == QuoteLanguage::english && !leansEnglish &&
        !holdsSeveralWords(characters, open->index + 1))
        return std::nullopt;

    // The engine placed a closing quote of the opening's style; with no quote inside the
    // pair the place closes in every style, so the rule and the code signals stand.
    const QuoteStyle& style = engine_.styles().of(now);
    if (!style.innerSpace.empty() || !engine_.styles().of(opened).innerSpace.empty())
        return std::nullopt; // spaced marks are left as the engine placed them
    Decision revised = closing;
    revised.output = Decision::Output::replace(std::string(style.doubleClose));
    revised.language = now;
    revised.languageSource = Decision::LanguageSource::detection;
    std::string insert(style.doubleOpen);
    insert += characters.slice(open->index + 1, characters.size());
    insert += style.doubleClose;
    return Revision{std::move(revised),
                    FollowUp::Rewrite{static_cast<int>(span), std::move(insert)}, opened};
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
    if (report.openingRewrittenFrom)
        line += ", opening rewritten from " + std::string(rawValue(*report.openingRewrittenFrom));
    return line;
}

} // namespace tavelle
