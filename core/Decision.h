/*
 * Couples the instruction for a key with the grounds for it: the rule that applied, the language
 * and where it came from, and the signs of code. The factories of Output build the instruction,
 * and the tables at the end give each enumerator the string that stands for it outside the
 * program. A default Decision keeps the key and names notAQuote as its rule.
 */
#pragma once

#include "core/CodeSignal.h"
#include "core/QuoteLanguage.h"
#include "core/RawValues.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// The quote engine's answer for one key press.
struct Decision {
    // Only the fields of the current kind carry meaning. The factories leave the others empty,
    // which matters because equality compares them all: a leftover insert would make two keep
    // answers differ.
    struct Output {
        enum class Kind { replace, rewrite, keep };
        Kind kind = Kind::keep;
        std::string character; // replace: the one character to type
        int deleteCount = 0;   // rewrite: characters to delete before the cursor
        std::string insert;    // rewrite: text to type after deleting

        static Output keep() { return {}; }
        static Output replace(std::string character) {
            // The values are matched to the fields by position, so reordering the fields means
            // changing both factories.
            return {Kind::replace, std::move(character), 0, {}};
        }
        static Output rewrite(int deleteCount, std::string insert) {
            return {Kind::rewrite, {}, deleteCount, std::move(insert)};
        }
        bool operator==(const Output&) const = default;
    };

    enum class Rule {
        notAQuote,
        paused,
        secureInput,
        appOff,
        menuStraight,
        appAlwaysStraight,
        appAlwaysCurly,
        code,
        curly,
    };

    enum class LanguageSource { menuOverride, appLock, detection, openingQuote };

    Output output;
    Rule rule = Rule::notAQuote;
    // Language and source may each be empty, and the JSON form then shows null.
    std::optional<QuoteLanguage> language;
    std::optional<LanguageSource> languageSource;
    std::vector<CodeSignal> codeSignals;

    // Compares the grounds too, so two decisions that type the same character under different
    // rules are unequal.
    bool operator==(const Decision&) const = default;
};

// A new enumerator needs an entry here and a larger array size. A size beyond the entries given
// would still compile and leave a trailing pair of the first enumerator and an empty name.
template <> struct RawValueTable<Decision::Rule> {
    using R = Decision::Rule;
    static constexpr std::array<std::pair<R, std::string_view>, 9> entries{{
        {R::notAQuote, "notAQuote"},
        {R::paused, "paused"},
        {R::secureInput, "secureInput"},
        {R::appOff, "appOff"},
        {R::menuStraight, "menuStraight"},
        {R::appAlwaysStraight, "appAlwaysStraight"},
        {R::appAlwaysCurly, "appAlwaysCurly"},
        {R::code, "code"},
        {R::curly, "curly"},
    }};
};

template <> struct RawValueTable<Decision::LanguageSource> {
    using S = Decision::LanguageSource;
    static constexpr std::array<std::pair<S, std::string_view>, 4> entries{{
        {S::menuOverride, "menuOverride"},
        {S::appLock, "appLock"},
        {S::detection, "detection"},
        {S::openingQuote, "openingQuote"},
    }};
};

// These strings appear as "kind" in the JSON of an output, so changing one changes that format.
template <> struct RawValueTable<Decision::Output::Kind> {
    using K = Decision::Output::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 3> entries{{
        {K::replace, "replace"},
        {K::rewrite, "rewrite"},
        {K::keep, "keep"},
    }};
};

} // namespace tavelle
