/*
 * Reads and writes JSON text with stricter rules than the plain library calls. Parsing checks the
 * nesting depth on the raw bytes before the parser runs. Writing comes in two forms, an indented
 * one for whole documents and a compact one that refuses numbers JSON cannot express.
 */
#include "app/JsonText.h"

#include <cmath>

namespace tavelle::jsonText {

namespace {

// Deeply nested input is refused before anything recursive touches it.
constexpr int maximumDepth = 512;

// Counts open brackets outside strings: 512 levels pass, the 513th is refused. A stray closing
// bracket can take the depth below zero, but the parser rejects such text afterwards.
bool nestsTooDeeply(std::string_view bytes) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : bytes) {
        if (inString) {
            // A backslash covers just the next character. After two backslashes the flag is clear
            // again, so a quote that follows ends the string.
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

bool holdsNonFinite(const Json& json) {
    if (json.is_number_float())
        return !std::isfinite(json.get<double>());
    if (json.is_structured())
        for (const auto& item : json)
            if (holdsNonFinite(item))
                return true;
    return false;
}

// Appends at the current position without indenting the first line, which the caller has done.
// Members sit two spaces deeper than the closing bracket: at level 1, four spaces against two.
void writePretty(const Json& json, int level, std::string& out) {
    const std::string indent(size_t(level + 1) * 2, ' ');
    const std::string closing(size_t(level) * 2, ' ');
    if (json.is_object()) {
        if (json.empty()) {
            // An empty container still spans three lines, with a blank one in the middle.
            out += "{\n\n" + closing + "}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [name, value] : json.items()) { // nlohmann keeps objects sorted
            if (!first)
                out += ",\n";
            first = false;
            // The name goes through dumpJson as a JSON string, which adds the quotes and escapes.
            out += indent + dumpJson(Json(name)) + " : ";
            writePretty(value, level + 1, out);
        }
        out += "\n" + closing + "}";
    } else if (json.is_array()) {
        if (json.empty()) {
            out += "[\n\n" + closing + "]";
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
    // With exceptions off, bad input yields a discarded value instead of a throw.
    Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

std::string prettySorted(const Json& json) {
    std::string out;
    writePretty(json, 0, out);
    return out;
}

// NaN and infinity have no JSON form, so one anywhere in the value means no text at all.
std::optional<std::string> compact(const Json& json) {
    if (holdsNonFinite(json))
        return std::nullopt;
    return dumpJson(json);
}

} // namespace tavelle::jsonText
