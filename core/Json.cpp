#include "core/Json.h"

#include "core/Unicode.h"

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
    return Json{
        {"output", toJson(decision.output)},
        {"rule", toJson(decision.rule)},
        {"language", decision.language ? toJson(*decision.language) : Json()},
        {"languageSource", decision.languageSource ? toJson(*decision.languageSource) : Json()},
        {"codeSignals", std::move(signals)},
    };
}

Expected<Json> parseJson(std::string_view text) {
    const std::string clean = unicode::sanitized(text);
    Json json = Json::parse(clean, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return Expected<Json>::failure("not valid JSON");
    return json;
}

std::string dumpJson(const Json& json, int indent) {
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace tavelle
