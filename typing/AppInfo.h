#pragma once

#include <optional>
#include <string>

namespace tavelle {

// The application that owns a process.
struct AppInfo {
    // The desktop entry's id (file name without ".desktop"), or the Flatpak app id.
    std::optional<std::string> desktopID;
    std::string name; // shown to the user; "pid N" without an application
    bool operator==(const AppInfo&) const = default;
};

} // namespace tavelle
