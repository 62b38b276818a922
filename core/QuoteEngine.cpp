/*
 * Decides what a typed quote key turns into. A chain of early exits handles the cases where the
 * key is left alone, and its order fixes which rule is reported when several apply. After that the
 * language is settled, QuotePlacement works out the character for that language's style, and a
 * quote still open in another language may override the result. A single quote can also lead to a
 * rewrite of text already typed.
 */
#include "core/QuoteEngine.h"

#include "core/QuotePlacement.h"

namespace tavelle {

namespace {

// Sets only the rule and the signals; output and language keep Decision's defaults.
Decision keep(Decision::Rule rule, std::vector<CodeSignal> signals = {}) {
    Decision decision;
    decision.rule = rule;
    decision.codeSignals = std::move(signals);
    return decision;
}

} // namespace

Decision QuoteEngine::decide(std::string_view typed, std::string_view before,
                             const AppContext& context) const {
    // Tested before TextBeforeCursor is built, so other keys do not pay for segmenting the text.
    const bool isQuote = typed == "\"" || typed == "'";
    if (!isQuote)
        return keep(Decision::Rule::notAQuote);
    return decide(typed, TextBeforeCursor(before), context);
}

Decision QuoteEngine::decide(std::string_view typed, const TextBeforeCursor& text,
                             const AppContext& context) const {
    using Rule = Decision::Rule;
    using Source = Decision::LanguageSource;

    const bool isDouble = typed == "\"";
    if (!isDouble && typed != "'")
        return keep(Rule::notAQuote);
    if (context.isPaused)
        return keep(Rule::paused);
    if (context.isSecureInput)
        return keep(Rule::secureInput);
    const QuoteMode mode = context.appRule.quoteMode;
    if (mode == QuoteMode::off)
        return keep(Rule::appOff);
    // Sits between the two application rules on purpose: an application that is off reports
    // appOff, while the menu's straight mode beats alwaysCurly.
    if (context.menuMode == MenuMode::straight)
        return keep(Rule::menuStraight);
    if (mode == QuoteMode::alwaysStraight)
        return keep(Rule::appAlwaysStraight);

    Decision decision;
    if (mode == QuoteMode::alwaysCurly) {
        decision.rule = Rule::appAlwaysCurly;
    } else {
        // Skipped for alwaysCurly, so there the signals stay empty and code-like text gets curly
        // quotes too.
        decision.codeSignals = tuning_.codeSignals(text, context);
        if (tuning_.isCode(decision.codeSignals))
            return keep(Rule::code, std::move(decision.codeSignals));
        decision.rule = Rule::curly;
    }

    QuoteLanguage language = context.detectedLanguage;
    Source source = Source::detection;
    // The menu beats the application's lock, and a lock without a default language leaves the
    // detected one in place.
    if (context.menuMode == MenuMode::german || context.menuMode == MenuMode::english) {
        language =
            context.menuMode == MenuMode::german ? QuoteLanguage::german : QuoteLanguage::english;
        source = Source::menuOverride;
    } else if (context.appRule.lockLanguage && context.appRule.defaultLanguage) {
        language = *context.appRule.defaultLanguage;
        source = Source::appLock;
    }
    decision.language = language;
    decision.languageSource = source;

    const QuoteStyle& style = QuoteStyle::forLanguage(language);
    std::optional<std::string_view> after;
    if (context.characterAfter)
        after = *context.characterAfter;
    const QuotePlacement placement(style, text, after);

    // singleQuote() never returns an opening quote, so one typed before a word first appears as an
    // apostrophe. When the closing key arrives, ’hello is replaced as a whole by ‘hello’
    // (English). This must come first, since the steps below only yield one character.
    if (!isDouble) {
        if (auto rewrite = placement.pairingRewrite(context.rewritableCharacters)) {
            decision.output = std::move(*rewrite);
            return decision;
        }
    }

    std::string_view candidate;
    std::optional<QuoteLanguage> open;
    if (isDouble) {
        candidate = placement.opensDouble() ? style.doubleOpen : style.doubleClose;
        open = text.openDoubleQuoteLanguage();
    } else {
        candidate = placement.singleQuote();
        open = text.openSingleQuoteLanguage();
    }

    // Close a quote in the language it was opened in, unless the language was forced.
    if (source == Source::detection && open && *open != language) {
        const QuoteStyle& openStyle = QuoteStyle::forLanguage(*open);
        const QuotePlacement openPlacement(openStyle, text, after);
        const std::string_view second =
            isDouble ? (openPlacement.opensDouble() ? openStyle.doubleOpen : openStyle.doubleClose)
                     : openPlacement.singleQuote();
        // Only a closing result is taken over. With „Hello before the cursor and English detected,
        // the German style closes with “ instead of ”. If the other style would open a quote here,
        // the candidate stands.
        if (second == openStyle.doubleClose || second == openStyle.singleClose) {
            decision.output = Decision::Output::replace(std::string(second));
            decision.language = *open;
            decision.languageSource = Source::openingQuote;
            return decision;
        }
    }

    decision.output = Decision::Output::replace(std::string(candidate));
    return decision;
}

} // namespace tavelle
