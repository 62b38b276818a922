/*
 * Converts detection settings to JSON and back. Reading starts from the defaults and lets a Reader
 * overwrite the members that are present, while the Reader remembers the first member of a wrong
 * type. Settings are handed out only if no member failed, so a caller never gets a half-read set.
 * A member added to the struct needs a line in both directions.
 */
#include "core/DetectionSettings.h"

namespace tavelle {

Json toJson(const DetectionSettings& s) {
    Json json = Json::object();
    json["minimumLetters"] = s.minimumLetters;
    json["minimumConfidence"] = s.minimumConfidence;
    json["shortTextMinimumLetters"] = s.shortTextMinimumLetters;
    json["shortTextMinimumConfidence"] = s.shortTextMinimumConfidence;
    json["stickySeconds"] = s.stickySeconds;
    json["useKeyboardLayout"] = s.useKeyboardLayout;
    // Left out when unset. The reader takes a missing member as unset, so the value survives the
    // round trip.
    if (s.fallbackLanguage)
        json["fallbackLanguage"] = toJson(*s.fallbackLanguage);
    json["keepsDebugLog"] = s.keepsDebugLog;
    return json;
}

namespace {

// Absent or null keeps the default; a value of another type is an error.
struct Reader {
    // Only referred to, so the JSON must outlive the Reader and the pointers that member returns.
    const Json& json;
    std::string error;

    // Gives null both for a missing member and for a JSON null, which is how the two come to mean
    // the same to the callers below.
    const Json* member(const char* name) {
        auto found = json.find(name);
        return found == json.end() || found->is_null() ? nullptr : &*found;
    }
    // Accepts what int32FromJson accepts: 20 and 20.0 both set 20, while 20.5 or "20" records an
    // error and leaves the target as it was.
    void integer(const char* name, int& target) {
        if (const Json* value = member(name)) {
            if (const std::optional<int32_t> whole = int32FromJson(*value))
                target = *whole;
            else
                fail(name, "a whole number");
        }
    }
    void number(const char* name, double& target) {
        if (const Json* value = member(name)) {
            if (value->is_number())
                target = value->get<double>();
            else
                fail(name, "a number");
        }
    }
    void flag(const char* name, bool& target) {
        if (const Json* value = member(name)) {
            if (value->is_boolean())
                target = value->get<bool>();
            else
                fail(name, "true or false");
        }
    }
    void fail(const char* name, const char* expected) {
        // The first failure wins. If minimumLetters and stickySeconds are both wrong, the reason
        // names minimumLetters, which is read first.
        if (error.empty())
            error = std::string("\"") + name + "\" must be " + expected;
    }
};

} // namespace

Expected<DetectionSettings> detectionSettingsFromJson(const Json& json) {
    using Result = Expected<DetectionSettings>;
    // Checked first because the Reader looks members up by name, which needs an object. Members
    // with unknown names are ignored.
    if (!json.is_object())
        return Result::failure("detection settings must be an object");
    DetectionSettings settings;
    Reader read{json, {}};
    read.integer("minimumLetters", settings.minimumLetters);
    read.number("minimumConfidence", settings.minimumConfidence);
    read.integer("shortTextMinimumLetters", settings.shortTextMinimumLetters);
    read.number("shortTextMinimumConfidence", settings.shortTextMinimumConfidence);
    read.number("stickySeconds", settings.stickySeconds);
    read.flag("useKeyboardLayout", settings.useKeyboardLayout);
    read.flag("keepsDebugLog", settings.keepsDebugLog);
    // An enumeration brings its own error text and returns at once, so a bad fallback language is
    // reported even when an earlier number had already failed.
    if (const Json* language = read.member("fallbackLanguage")) {
        auto value = enumFromJson<QuoteLanguage>(*language, "\"fallbackLanguage\"");
        if (!value)
            return Result::failure(value.error());
        settings.fallbackLanguage = *value;
    }
    // Must come after the last read, as the Reader only records its errors and does not stop.
    if (!read.error.empty())
        return Result::failure(read.error);
    return settings;
}

} // namespace tavelle
