#pragma once

#include "core/RawValues.h"

#include <optional>
#include <string_view>

namespace tavelle {

// The languages the recognizer tells apart, each with its own quotes. German and English
// come first: they were the only two, and lists and menus keep them at the top.
enum class QuoteLanguage {
    german,
    english,
    french,
    dutch,
    danish,
    swedish,
    spanish,
    italian,
    afrikaans,
    polish,
    portuguese,
    norwegianBokmal,
    catalan,
    romanian,
    czech,
    finnish,
    indonesian,
    turkish,
    hungarian,
    esperanto,
};

template <> struct RawValueTable<QuoteLanguage> {
    using L = QuoteLanguage;
    static constexpr std::array<std::pair<L, std::string_view>, 20> entries{{
        {L::german, "de"},     {L::english, "en"},    {L::french, "fr"},
        {L::dutch, "nl"},      {L::danish, "da"},     {L::swedish, "sv"},
        {L::spanish, "es"},    {L::italian, "it"},    {L::afrikaans, "af"},
        {L::polish, "pl"},     {L::portuguese, "pt"}, {L::norwegianBokmal, "nb"},
        {L::catalan, "ca"},    {L::romanian, "ro"},   {L::czech, "cs"},
        {L::finnish, "fi"},    {L::indonesian, "id"}, {L::turkish, "tr"},
        {L::hungarian, "hu"},  {L::esperanto, "eo"},
    }};
};

// From a full language code ("de-DE", "EN_us", "pt_BR"): only the first subtag counts, in any
// letter case; Norwegian without a written standard ("no") is Bokmål.
std::optional<QuoteLanguage> quoteLanguageFromCode(std::string_view languageCode);

// The region subtag of a language code ("CH" of "de_CH.UTF-8", "BR" of "pt-br"), upper case;
// empty when there is none.
std::string regionOfCode(std::string_view languageCode);

} // namespace tavelle
