#pragma once

#include "core/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavelle::jsonText {

// Reads stored or imported bytes as JSON. Unlike parseJson it refuses ill-formed UTF-8
// instead of repairing it: a file that is not valid UTF-8 is not a rules file.
std::optional<Json> parseStrict(std::string_view bytes);

// Members sorted by name, two spaces per level and " : " between name and value.
std::string prettySorted(const Json& json);

// Compact; none when the value holds a number JSON cannot express (NaN, infinity).
std::optional<std::string> compact(const Json& json);

} // namespace tavelle::jsonText
