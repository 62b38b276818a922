#pragma once

#include <functional>
#include <string>

namespace tavelle {

// An application as the Apps pane lists it.
struct AppEntry {
    std::string desktopID;
    std::string name;
    bool operator==(const AppEntry&) const = default;
};

} // namespace tavelle

template <> struct std::hash<tavelle::AppEntry> {
    size_t operator()(const tavelle::AppEntry& entry) const noexcept {
        const size_t a = std::hash<std::string>()(entry.desktopID);
        return a ^
               (std::hash<std::string>()(entry.name) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};
