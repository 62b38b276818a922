#pragma once

#include "core/AppRule.h"
#include "core/Expected.h"
#include "core/Json.h"

#include <map>
#include <string>

namespace tavelle {

// Per-application rules keyed by desktop id, exactly as given: no trimming, no case
// folding.
using AppRules = std::map<std::string, AppRule>;

Json toJson(const AppRules& rules);
// All rules or none: one bad rule fails the whole reading.
Expected<AppRules> appRulesFromJson(const Json& json);

} // namespace tavelle
