/*
 * Turns the cgroup paths of a process into possible desktop ids. idCandidatesOf reads the cgroup
 * file and takes each path apart from its end; idCandidates cuts one unit name down to the id
 * part, then unescapes and checks it. The order of the result matters: a caller that takes the
 * first match gets the innermost unit and the shorter reading of its name.
 */
#include "platform/linux/apps/AppLaunchUnit.h"

#include "platform/linux/apps/BoundedFile.h"
#include "platform/linux/apps/DesktopEntry.h"

#include <cstdlib>
#include <sstream>

namespace tavelle {

namespace {

// Undoes systemd's unit-name escaping (\x2d for '-').
std::string unescapeUnit(std::string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const std::string hex(text.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            // Both characters must have been used up and the value must be above zero; otherwise
            // the backslash is copied as it stands and the rest follows as plain text.
            if (end == hex.c_str() + 2 && value > 0) {
                result += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

} // namespace

std::vector<std::string> AppLaunchUnit::idCandidates(std::string_view unit) {
    std::string_view name = unit;
    if (!name.starts_with("app-"))
        return {};
    name.remove_prefix(4);
    if (name.ends_with(".scope")) {
        name.remove_suffix(6);
        const size_t dash = name.rfind('-'); // the random suffix
        if (dash == std::string_view::npos)
            return {};
        name = name.substr(0, dash);
    } else if (name.ends_with(".service")) {
        name.remove_suffix(8);
        if (const size_t at = name.find('@'); at != std::string_view::npos)
            name = name.substr(0, at);
    } else {
        return {};
    }
    // The launcher part is optional and has no escaped dashes; try with and without it.
    std::vector<std::string> candidates;
    auto add = [&](std::string_view part) {
        // Unescaping comes after the split, so a dash written as \x2d stays part of the id and is
        // not taken for a separator.
        std::string id = unescapeUnit(part);
        if (DesktopEntry::isSafeId(id))
            candidates.push_back(std::move(id));
    };
    // app-gnome-org.gnome.Maps-12.scope has become gnome-org.gnome.Maps here, which gives
    // org.gnome.Maps first and then the whole text.
    if (const size_t dash = name.find('-'); dash != std::string_view::npos)
        add(name.substr(dash + 1));
    add(name);
    return candidates;
}

std::vector<std::string> AppLaunchUnit::idCandidatesOf(const std::string& procRoot, int32_t pid) {
    std::vector<std::string> candidates;
    const auto cgroup =
        readBoundedFile(procRoot + "/" + std::to_string(pid) + "/cgroup", 64 * 1024);
    if (!cgroup)
        return candidates;
    std::istringstream lines(*cgroup);
    for (std::string line; std::getline(lines, line);) {
        // Walk the path from the innermost unit outwards.
        const size_t colon = line.rfind(':');
        std::string_view path =
            std::string_view(line).substr(colon == std::string::npos ? 0 : colon + 1);
        // For /a/b the units are b, then a; cutting at the leading slash leaves an empty path,
        // which ends the loop.
        while (!path.empty()) {
            const size_t slash = path.rfind('/');
            const std::string_view unit =
                path.substr(slash == std::string_view::npos ? 0 : slash + 1);
            for (std::string& id : idCandidates(unit))
                candidates.push_back(std::move(id));
            if (slash == std::string_view::npos)
                break;
            path = path.substr(0, slash);
        }
    }
    return candidates;
}

} // namespace tavelle
