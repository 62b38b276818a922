#pragma once

#include "core/RawValues.h"

namespace tavelle {

// A quote choice forced on every application at once.
enum class MenuMode { automatic, german, english, straight };

// The quote choice for one application.
enum class QuoteMode { automatic, alwaysCurly, alwaysStraight, off };

template <> struct RawValueTable<MenuMode> {
    static constexpr std::array<std::pair<MenuMode, std::string_view>, 4> entries{{
        {MenuMode::automatic, "auto"},
        {MenuMode::german, "german"},
        {MenuMode::english, "english"},
        {MenuMode::straight, "straight"},
    }};
};

template <> struct RawValueTable<QuoteMode> {
    static constexpr std::array<std::pair<QuoteMode, std::string_view>, 4> entries{{
        {QuoteMode::automatic, "auto"},
        {QuoteMode::alwaysCurly, "alwaysCurly"},
        {QuoteMode::alwaysStraight, "alwaysStraight"},
        {QuoteMode::off, "off"},
    }};
};

} // namespace tavelle
