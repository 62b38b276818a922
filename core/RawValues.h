#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tavelle {

// Every enumeration of the vocabulary specializes this with its cases in order and their
// raw values; conversions and "all cases" derive from that one table.
template <class Enum> struct RawValueTable;

template <class Enum> constexpr std::string_view rawValue(Enum value) {
    for (const auto& [item, raw] : RawValueTable<Enum>::entries)
        if (item == value)
            return raw;
    return {};
}

// Exact and case-sensitive.
template <class Enum> constexpr std::optional<Enum> fromRawValue(std::string_view raw) {
    for (const auto& [item, name] : RawValueTable<Enum>::entries)
        if (name == raw)
            return item;
    return std::nullopt;
}

template <class Enum> constexpr auto allCases() {
    constexpr auto& entries = RawValueTable<Enum>::entries;
    std::array<Enum, entries.size()> cases{};
    for (size_t i = 0; i < entries.size(); ++i)
        cases[i] = entries[i].first;
    return cases;
}

} // namespace tavelle
