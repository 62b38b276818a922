#pragma once

#include "core/RawValues.h"

namespace tavelle {

// Signs that the cursor is in code, in the order every signal list keeps.
enum class CodeSignal {
    terminal,
    codeFence,
    inlineCode,
    url,
    searchField,
    codePunctuationBefore,
    codeDensity,
    uncertainLanguage,
};

template <> struct RawValueTable<CodeSignal> {
    static constexpr std::array<std::pair<CodeSignal, std::string_view>, 8> entries{{
        {CodeSignal::terminal, "terminal"},
        {CodeSignal::codeFence, "codeFence"},
        {CodeSignal::inlineCode, "inlineCode"},
        {CodeSignal::url, "url"},
        {CodeSignal::searchField, "searchField"},
        {CodeSignal::codePunctuationBefore, "codePunctuationBefore"},
        {CodeSignal::codeDensity, "codeDensity"},
        {CodeSignal::uncertainLanguage, "uncertainLanguage"},
    }};
};

} // namespace tavelle
