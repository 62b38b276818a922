#pragma once

#include <optional>
#include <string_view>

namespace tavelle::cli {

// What `tavelle-cli COMMAND --help` prints: usage, the input with its fields, types and which
// are required, the limits, the exit status and one example. None for an unknown command.
std::optional<std::string_view> commandHelp(std::string_view command);

} // namespace tavelle::cli
