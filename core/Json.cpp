/*
 * Moves rules and decisions into JSON, reads rules back, and wraps parsing and printing so that
 * malformed text yields an error or a replacement character, not an exception. Readers check the
 * type of each member before taking its value and return the first problem as a failure. Decisions
 * are only written here.
 */
#include "core/Json.h"

#include "core/Unicode.h"

#include <cmath>
#include <limits>

namespace tavelle {

Json toJson(const AppRule& rule) {
    Json json = Json::object();
    json["quoteMode"] = toJson(rule.quoteMode);
    if (rule.defaultLanguage)
        json["defaultLanguage"] = toJson(*rule.defaultLanguage);
    json["lockLanguage"] = rule.lockLanguage;
    return json;
}

Expected<AppRule> appRuleFromJson(const Json& json) {
    using Result = Expected<AppRule>;
    if (!json.is_object())
        return Result::failure("a rule must be an object");
    AppRule rule;
    // The mode and the lock are required, unlike the default language, which may be missing or
    // null.
    auto mode = json.find("quoteMode");
    if (mode == json.end())
        return Result::failure("\"quoteMode\" is missing");
    auto quoteMode = enumFromJson<QuoteMode>(*mode, "\"quoteMode\"");
    if (!quoteMode)
        return Result::failure(quoteMode.error());
    rule.quoteMode = *quoteMode;

    auto language = json.find("defaultLanguage");
    if (language != json.end() && !language->is_null()) {
        auto value = enumFromJson<QuoteLanguage>(*language, "\"defaultLanguage\"");
        if (!value)
            return Result::failure(value.error());
        rule.defaultLanguage = *value;
    }

    auto lock = json.find("lockLanguage");
    if (lock == json.end())
        return Result::failure("\"lockLanguage\" is missing");
    if (!lock->is_boolean())
        return Result::failure("\"lockLanguage\" must be true or false");
    rule.lockLanguage = lock->get<bool>();
    return rule;
}

Json toJson(const Decision::Output& output) {
    Json json = Json::object();
    json["kind"] = toJson(output.kind);
    // Writes only the fields that belong to the kind, so a keep output is just its "kind".
    if (output.kind == Decision::Output::Kind::replace) {
        json["character"] = output.character;
    } else if (output.kind == Decision::Output::Kind::rewrite) {
        json["delete"] = output.deleteCount;
        json["insert"] = output.insert;
    }
    return json;
}

Json toJson(const Decision& decision) {
    Json signals = Json::array();
    for (CodeSignal signal : decision.codeSignals)
        signals.push_back(toJson(signal));
    // Language and source appear as null when empty, so a decision has the same keys each time,
    // whereas a rule omits its missing language. The list becomes an object because each element
    // is a pair that begins with a string.
    return Json{
        {"output", toJson(decision.output)},
        {"rule", toJson(decision.rule)},
        {"language", decision.language ? toJson(*decision.language) : Json()},
        {"languageSource", decision.languageSource ? toJson(*decision.languageSource) : Json()},
        {"codeSignals", std::move(signals)},
    };
}

// The three branches follow the ways the library stores a number: unsigned, signed and floating
// point. Strings, booleans and null match none of them and end in nullopt.
std::optional<int32_t> int32FromJson(const Json& json) {
    constexpr auto low = std::numeric_limits<int32_t>::min();
    constexpr auto high = std::numeric_limits<int32_t>::max();
    // Unsigned first: nlohmann counts unsigned numbers as integers too, and a signed
    // conversion would turn the largest of them negative.
    if (json.is_number_unsigned()) {
        // The limit is widened to 64 bits, not the value narrowed, so 2147483648 is refused and
        // does not wrap to a negative number.
        const auto value = json.get<uint64_t>();
        return value <= static_cast<uint64_t>(high)
                   ? std::optional<int32_t>(static_cast<int32_t>(value))
                   : std::nullopt;
    }
    if (json.is_number_integer()) {
        const auto value = json.get<int64_t>();
        return value >= low && value <= high ? std::optional<int32_t>(static_cast<int32_t>(value))
                                             : std::nullopt;
    }
    if (json.is_number_float()) {
        const double value = json.get<double>();
        // The range is tested before the cast, because converting a double outside it is undefined
        // behaviour. Both limits are exact as doubles, and NaN fails the comparisons. So 20.0
        // gives 20, and 20.5 fails the last test.
        if (value >= low && value <= high && value == std::trunc(value))
            return static_cast<int32_t>(value);
    }
    return std::nullopt;
}

Expected<Json> parseJson(std::string_view text) {
    // Cleaned first, since the library's parser rejects ill-formed UTF-8 and one bad byte in a
    // string would lose the whole text.
    const std::string clean = unicode::sanitized(text);
    Json json = Json::parse(clean, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error comes back as a discarded value, which must not be
    // passed on as JSON.
    if (json.is_discarded())
        return Expected<Json>::failure("not valid JSON");
    return json;
}

std::string dumpJson(const Json& json, int indent) {
    // An indent of -1 prints everything on one line. The replace handler matters because the
    // default one throws on ill-formed UTF-8 in a string.
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace tavelle
