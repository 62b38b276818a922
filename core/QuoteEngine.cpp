#include "core/QuoteEngine.h"

#include "core/QuotePlacement.h"

namespace tavelle {

namespace {

Decision keep(Decision::Rule rule, std::vector<CodeSignal> signals = {}) {
    Decision decision;
    decision.rule = rule;
    decision.codeSignals = std::move(signals);
    return decision;
}

bool isPlainSpace(std::string_view c) { return c == " " || c == "\u00A0"; }

// A double mark of a style with a space inside (French « »): the opening types the mark and
// the space, the closing the space and the mark, and a plain space typed just before the
// closing becomes that space when it may be retyped.
Decision::Output doubleMark(const QuoteStyle& style, std::string_view mark,
                            const TextBeforeCursor& text, int rewritable) {
    if (style.innerSpace.empty())
        return Decision::Output::replace(std::string(mark));
    std::string spaced(mark);
    if (mark != style.doubleOpen || style.opensAndClosesAlike()) {
        const auto last = text.lastCharacter();
        if (last && *last == style.innerSpace)
            return Decision::Output::replace(std::string(mark));
        spaced.insert(0, style.innerSpace);
        if (last && isPlainSpace(*last))
            return rewritable >= 1 ? Decision::Output::rewrite(1, std::move(spaced))
                                   : Decision::Output::replace(std::string(mark));
        return Decision::Output::replace(std::move(spaced));
    }
    spaced += style.innerSpace;
    return Decision::Output::replace(std::move(spaced));
}

} // namespace

Decision QuoteEngine::decide(std::string_view typed, std::string_view before,
                             const AppContext& context) const {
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
    if (context.menuMode == MenuMode::straight)
        return keep(Rule::menuStraight);
    if (mode == QuoteMode::alwaysStraight)
        return keep(Rule::appAlwaysStraight);

    Decision decision;
    if (mode == QuoteMode::alwaysCurly) {
        decision.rule = Rule::appAlwaysCurly;
    } else {
        decision.codeSignals = tuning_.codeSignals(text, context);
        if (tuning_.isCode(decision.codeSignals))
            return keep(Rule::code, std::move(decision.codeSignals));
        decision.rule = Rule::curly;
    }

    QuoteLanguage language = context.detectedLanguage;
    Source source = Source::detection;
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

    const QuoteStyle& style = styles_.of(language);
    std::optional<std::string_view> after;
    if (context.characterAfter)
        after = *context.characterAfter;
    const QuotePlacement placement(style, text, after, styles_, language);

    if (!isDouble) {
        if (auto rewrite = placement.pairingRewrite(context.rewritableCharacters)) {
            decision.output = std::move(*rewrite);
            return decision;
        }
    }

    // With spaces inside the marks, a plain space typed before the closing one still closes.
    const bool spacedClosing = isDouble && !style.innerSpace.empty() && text.lastCharacter() &&
                               isPlainSpace(*text.lastCharacter()) &&
                               text.openDoubleMark(styles_, language) == style.doubleOpen;

    std::string_view candidate;
    std::optional<QuoteLanguage> open;
    if (isDouble) {
        candidate =
            placement.opensDouble() && !spacedClosing ? style.doubleOpen : style.doubleClose;
        open = text.openDoubleQuoteLanguage(styles_, language);
        if (open && context.openingLanguage &&
            styles_.of(*context.openingLanguage).doubleOpen == styles_.of(*open).doubleOpen)
            open = context.openingLanguage;
    } else {
        candidate = placement.singleQuote();
        open = text.openSingleQuoteLanguage(styles_, language);
    }

    // Close a quote in the language it was opened in, unless the language was forced.
    if (source == Source::detection && open && *open != language) {
        const QuoteStyle& openStyle = styles_.of(*open);
        const QuotePlacement openPlacement(openStyle, text, after, styles_, *open);
        const bool openSpacedClosing = isDouble && !openStyle.innerSpace.empty() &&
                                       text.lastCharacter() && isPlainSpace(*text.lastCharacter());
        const std::string_view second =
            isDouble ? (openPlacement.opensDouble() && !openSpacedClosing ? openStyle.doubleOpen
                                                                          : openStyle.doubleClose)
                     : openPlacement.singleQuote();
        if (second == openStyle.doubleClose || second == openStyle.singleClose) {
            decision.output =
                isDouble ? doubleMark(openStyle, second, text, context.rewritableCharacters)
                         : Decision::Output::replace(std::string(second));
            decision.language = *open;
            decision.languageSource = Source::openingQuote;
            return decision;
        }
    }

    decision.output = isDouble ? doubleMark(style, candidate, text, context.rewritableCharacters)
                               : Decision::Output::replace(std::string(candidate));
    return decision;
}

} // namespace tavelle
