#include "core/DetectionSettings.h"

#include <algorithm>

namespace tavelle {

namespace {
// A language code with a script and a region ("sr-Latn-RS") is well below this.
constexpr size_t maximumCodeLength = 35;
} // namespace

Json toJson(const DetectionSettings& s) {
    Json json = Json::object();
    json["minimumLetters"] = s.minimumLetters;
    json["minimumConfidence"] = s.minimumConfidence;
    json["shortTextMinimumLetters"] = s.shortTextMinimumLetters;
    json["shortTextMinimumConfidence"] = s.shortTextMinimumConfidence;
    json["stickySeconds"] = s.stickySeconds;
    json["useKeyboardLayout"] = s.useKeyboardLayout;
    if (s.fallbackLanguage)
        json["fallbackLanguage"] = toJson(*s.fallbackLanguage);
    json["keepsDebugLog"] = s.keepsDebugLog;
    if (!s.languages.empty())
        json["languages"] = s.languages;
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
    if (const Json* language = read.member("fallbackLanguage")) {
        auto value = enumFromJson<QuoteLanguage>(*language, "\"fallbackLanguage\"");
        if (!value)
            return Result::failure(value.error());
        settings.fallbackLanguage = *value;
    }
    if (const Json* languages = read.member("languages")) {
        if (!languages->is_array())
            return Result::failure("\"languages\" must be a list of language codes");
        for (const Json& code : *languages) {
            if (!code.is_string() || !quoteLanguageFromCode(code.get<std::string>()) ||
                code.get<std::string>().size() > maximumCodeLength)
                return Result::failure("\"languages\" holds a language Tavelle does not know");
            settings.languages.push_back(code.get<std::string>());
        }
    }
    if (!read.error.empty())
        return Result::failure(read.error);
    return settings;
}

std::vector<std::string> effectiveLanguages(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& systemLanguages) {
    if (!stored.empty())
        return stored;
    std::vector<std::string> languages;
    std::vector<QuoteLanguage> seen;
    auto add = [&](const std::string& code) {
        const auto language = quoteLanguageFromCode(code);
        if (!language || std::ranges::find(seen, *language) != seen.end())
            return;
        seen.push_back(*language);
        languages.push_back(code);
    };
    for (const std::string& code : systemLanguages)
        add(code);
    add("de");
    add("en");
    return languages;
}

} // namespace tavelle
