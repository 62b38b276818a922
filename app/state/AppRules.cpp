/*
 * Turns the rules map into a JSON object with one member per application and back, passing each
 * value through the single-rule converters.
 */
#include "app/state/AppRules.h"

namespace tavelle {

Json toJson(const AppRules& rules) {
    Json json = Json::object();
    for (const auto& [appID, rule] : rules)
        json[appID] = toJson(rule);
    return json;
}

Expected<AppRules> appRulesFromJson(const Json& json) {
    if (!json.is_object())
        return Expected<AppRules>::failure("rules must be an object");
    AppRules rules;
    for (const auto& [appID, value] : json.items()) {
        auto rule = appRuleFromJson(value);
        // The first bad rule ends the reading; its error is passed on without the application's
        // id.
        if (!rule)
            return Expected<AppRules>::failure(rule.error());
        rules.emplace(appID, *rule);
    }
    return rules;
}

} // namespace tavelle
