/*
 * Converts rules to a JSON object with one member per bundle identifier and back, leaving each
 * rule to its own converter; the first rule that fails ends the reading with its error.
 */
#include "app/state/AppRules.h"

namespace tavelle {

Json toJson(const AppRules& rules) {
    Json json = Json::object();
    for (const auto& [bundleID, rule] : rules)
        json[bundleID] = toJson(rule);
    return json;
}

Expected<AppRules> appRulesFromJson(const Json& json) {
    if (!json.is_object())
        return Expected<AppRules>::failure("rules must be an object");
    AppRules rules;
    for (const auto& [bundleID, value] : json.items()) {
        auto rule = appRuleFromJson(value);
        if (!rule)
            return Expected<AppRules>::failure(rule.error());
        rules.emplace(bundleID, *rule);
    }
    return rules;
}

} // namespace tavelle
