/*
 * Reads JSON strictly and writes it in a pretty and a compact form. Input passes a nesting check
 * before the parser sees it, which bounds the depth of the recursive helpers for values that come
 * from parseStrict. Both writers first turn whole doubles into integers, so a number looks the
 * same in either form.
 */
#include "app/state/JsonText.h"

#include <cmath>

namespace tavelle::jsonText {

namespace {

// Deeply nested input is refused before anything recursive touches it.
constexpr int maximumDepth = 512;

// A single loop without recursion, so the check itself cannot exhaust the stack. Brackets inside
// strings are ignored, and an escaped quote does not end a string. Depth 512 passes and the 513th
// open bracket is refused; whether brackets match is left to the parser.
bool nestsTooDeeply(std::string_view bytes) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > maximumDepth)
                return true;
        } else if (c == '}' || c == ']')
            --depth;
    }
    return false;
}

// Goes through arrays and object values alike and stops at the first NaN or infinity.
bool holdsNonFinite(const Json& json) {
    if (json.is_number_float())
        return !std::isfinite(json.get<double>());
    if (json.is_structured())
        for (const auto& item : json)
            if (holdsNonFinite(item))
                return true;
    return false;
}

// Whole numbers held as doubles are written without a fraction, as 600 rather than 600.0.
Json withWholeNumbers(const Json& json) {
    if (json.is_number_float()) {
        const double d = json.get<double>();
        // Below 2^53 a double holds each whole number exactly and the cast to int64_t cannot
        // overflow. Larger values and true fractions stay doubles, so 2.5 is kept as it is.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            return Json(static_cast<int64_t>(d));
        return json;
    }
    if (json.is_object()) {
        Json out = Json::object();
        for (const auto& [name, value] : json.items())
            out[name] = withWholeNumbers(value);
        return out;
    }
    if (json.is_array()) {
        Json out = Json::array();
        for (const auto& value : json)
            out.push_back(withWholeNumbers(value));
        return out;
    }
    return json;
}

// Each call writes one value without a leading indent or a final line break; the caller places it.
// At level 1 members are indented by four spaces and the closing bracket by two.
void writePretty(const Json& json, int level, std::string& out) {
    const std::string indent(size_t(level + 1) * 2, ' ');
    const std::string closing(size_t(level) * 2, ' ');
    if (json.is_object()) {
        if (json.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [name, value] : json.items()) { // nlohmann keeps objects sorted
            if (!first)
                out += ",\n";
            first = false;
            out += indent + dumpJson(Json(name)) + " : ";
            writePretty(value, level + 1, out);
        }
        out += "\n" + closing + "}";
    } else if (json.is_array()) {
        if (json.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto& value : json) {
            if (!first)
                out += ",\n";
            first = false;
            out += indent;
            writePretty(value, level + 1, out);
        }
        out += "\n" + closing + "]";
    } else {
        out += dumpJson(json);
    }
}

} // namespace

std::optional<Json> parseStrict(std::string_view bytes) {
    if (nestsTooDeeply(bytes))
        return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value, which becomes an empty result
    // here.
    Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

std::string prettySorted(const Json& json) {
    std::string out;
    writePretty(withWholeNumbers(json), 0, out);
    return out;
}

std::optional<std::string> compact(const Json& json) {
    // Checked before writing, since nlohmann's own dump would turn such a number into null without
    // any error.
    if (holdsNonFinite(json))
        return std::nullopt;
    return dumpJson(withWholeNumbers(json));
}

} // namespace tavelle::jsonText
