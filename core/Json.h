#pragma once

#include "core/AppRule.h"
#include "core/Decision.h"
#include "core/Expected.h"
#include "core/QuoteLanguage.h"
#include "core/QuoteModes.h"
#include "core/RawValues.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavelle {

using Json = nlohmann::json;

// Enumerations travel as their raw values; readers are strict about types and case.
template <class Enum> Json toJson(Enum value) {
    return Json(std::string(rawValue(value)));
}

template <class Enum> Expected<Enum> enumFromJson(const Json& json, std::string_view what) {
    if (!json.is_string())
        return Expected<Enum>::failure(std::string(what) + " must be a string");
    if (auto value = fromRawValue<Enum>(json.get_ref<const std::string&>()))
        return *value;
    return Expected<Enum>::failure(std::string(what) + " has an unknown value");
}

// A JSON number that is a whole number within the 32-bit signed range (written as an integer
// or as a number with a zero fraction); nullopt for anything else, whatever its size or sign.
std::optional<int32_t> int32FromJson(const Json& json);

Json toJson(const AppRule& rule);
Expected<AppRule> appRuleFromJson(const Json& json);

Json toJson(const Decision::Output& output);
Json toJson(const Decision& decision);

// Parses text that came from outside: ill-formed UTF-8 is read with replacement characters,
// and nothing throws.
Expected<Json> parseJson(std::string_view text);

// Serializes without ever throwing on odd strings.
std::string dumpJson(const Json& json, int indent = -1);

} // namespace tavelle
