#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle {

// The desktop id in the name of the systemd unit an app launcher (GNOME Shell, KDE's
// launcher, flatpak run) starts an application in.
struct AppLaunchUnit {
    // The app id of a unit named by the app-launch convention,
    // app[-<launcher>]-<id>-<random>.scope or app[-<launcher>]-<id>@<random>.service: with
    // the launcher part dropped first, then kept; only safe ids.
    static std::vector<std::string> idCandidates(std::string_view unit);
    // The candidates of every unit in a process's cgroup paths, the innermost unit first.
    static std::vector<std::string> idCandidatesOf(const std::string& procRoot, int32_t pid);
};

} // namespace tavelle
