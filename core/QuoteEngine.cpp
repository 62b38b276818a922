#include "core/QuoteEngine.h"

#include "core/QuotePlacement.h"

#include <algorithm>
#include <iterator>

namespace tavelle {

namespace {

// Sets only the rule and the signals; output and language keep Decision's defaults.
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

// Code only by the URL the text ends in: the other signals would not have kept the key
// straight. An address field is code throughout.
bool isCodeByURLAlone(const CodeCheckTuning& tuning, const std::vector<CodeSignal>& signals,
                      const AppContext& context) {
    if (context.isURLField || std::ranges::find(signals, CodeSignal::url) == signals.end())
        return false;
    std::vector<CodeSignal> others;
    std::ranges::copy_if(signals, std::back_inserter(others),
                         [](CodeSignal s) { return s != CodeSignal::url; });
    return !tuning.isCode(others);
}

// Does the address at `from` name a web page or a file, the addresses prose quotes? Other
// schemes (socks5h://user:pass@host, postgres://) are the connection strings of settings.
bool isLinkAt(const SegmentedText& chars, size_t from) {
    constexpr std::string_view schemes[] = {"http://", "https://", "ftp://", "file://"};
    const std::string_view rest = chars.slice(from, chars.size());
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::any_of(schemes, [&](std::string_view scheme) {
        return rest.size() >= scheme.size() &&
               std::ranges::equal(rest.substr(0, scheme.size()), scheme, {}, lower);
    });
}

// Does the word before the cursor, a link, stand in a quote of the style opened right before
// it («ftp://», „http://example.com“)? Its opening was typed curly before the link began,
// so the closing pairs with it rather than stay straight. A single quote still opens with
// the provisional apostrophe, which the pairing rewrite turns into the opening mark.
bool closesQuotedLink(bool isDouble, const QuoteStyle& style, const TextBeforeCursor& text,
                      const QuotePlacement& placement, int rewritable, const QuoteStyles& styles,
                      QuoteLanguage language) {
    const SegmentedText& chars = text.characters();
    const size_t word = text.currentWord().from;
    auto opensLink = [&](size_t index) {
        if (index + 2 == word && !style.innerSpace.empty() &&
            chars.character(index + 1) == style.innerSpace)
            return isLinkAt(chars, word);
        return index == word && isLinkAt(chars, word + 1);
    };
    if (isDouble) {
        const auto open = text.openDoubleMarkAt(styles, language);
        return open && open->mark == style.doubleOpen && opensLink(open->index);
    }
    const auto open = text.openSingleQuote(styles, language);
    if (open && chars.character(open->index) == style.singleOpen && opensLink(open->index))
        return true;
    const auto rewrite = placement.pairingRewrite(rewritable);
    return rewrite && static_cast<size_t>(rewrite->deleteCount) == chars.size() - word &&
           opensLink(word);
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
    if (context.menuMode == MenuMode::straight)
        return keep(Rule::menuStraight);
    if (mode == QuoteMode::alwaysStraight)
        return keep(Rule::appAlwaysStraight);

    Decision decision;
    bool quotedURL = false;
    if (mode == QuoteMode::alwaysCurly) {
        decision.rule = Rule::appAlwaysCurly;
    } else {
        decision.codeSignals = tuning_.codeSignals(text, context);
        if (tuning_.isCode(decision.codeSignals)) {
            if (!isCodeByURLAlone(tuning_, decision.codeSignals, context))
                return keep(Rule::code, std::move(decision.codeSignals));
            quotedURL = true;
        }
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
    if (quotedURL && !closesQuotedLink(isDouble, style, text, placement,
                                       context.rewritableCharacters, styles_, language))
        return keep(Rule::code, std::move(decision.codeSignals));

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
