#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavelle {

// The app id a Flatpak sandbox states for the processes in it, in the .flatpak-info file at
// the root of the sandbox.
struct FlatpakInfo {
    // The [Application] name of a .flatpak-info file; none when it is missing or could name
    // another path.
    static std::optional<std::string> appId(std::string_view info);
    // The app id of a process that runs in a sandbox; none outside one.
    static std::optional<std::string> appIdOf(const std::string& procRoot, int32_t pid);
};

} // namespace tavelle
