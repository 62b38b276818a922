#include "platform/linux/apps/FlatpakInfo.h"

#include "platform/linux/apps/BoundedFile.h"
#include "platform/linux/apps/DesktopEntry.h"

#include <sstream>

namespace tavelle {

std::optional<std::string> FlatpakInfo::appId(std::string_view info) {
    bool inApplication = false;
    std::istringstream lines{std::string(info)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inApplication = line == "[Application]";
            continue;
        }
        if (inApplication && line.starts_with("name=")) {
            std::string id = line.substr(5);
            if (DesktopEntry::isSafeId(id))
                return id;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FlatpakInfo::appIdOf(const std::string& procRoot, int32_t pid) {
    const auto info =
        readBoundedFile(procRoot + "/" + std::to_string(pid) + "/root/.flatpak-info", 64 * 1024);
    if (!info)
        return std::nullopt;
    return appId(*info);
}

} // namespace tavelle
