/*
 * Finds the application a process belongs to by trying one kind of evidence after another. appFor
 * asks for a Flatpak id, then for the launcher's systemd unit, then for an entry that starts the
 * executable of the process or of an ancestor. Each way ends in a desktop id that entryForId looks
 * up, so names and entries come from the one index_. A process without a match still gets an
 * AppInfo, with its pid as the name and no id.
 */
#include "platform/linux/apps/DesktopAppLookup.h"

#include "platform/linux/apps/AppLaunchUnit.h"
#include "platform/linux/apps/ExecutableMatch.h"
#include "platform/linux/apps/FlatpakInfo.h"

#include <cstdlib>
#include <filesystem>

namespace tavelle {

namespace fs = std::filesystem;

DesktopAppLookup::DesktopAppLookup(ProcessTable& processes, Options options)
    : processes_(processes), procRoot_(std::move(options.procRoot)),
      locales_(std::move(options.locales)),
      index_(std::move(options.dataDirs), options.refreshAfter) {}

std::vector<std::string> DesktopAppLookup::defaultLocales() {
    // A variable set to an empty text counts as unset, and the first one with a value becomes a
    // list of one.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && value[0])
            return {value};
    return {};
}

std::optional<DesktopAppLookup::Found> DesktopAppLookup::entryForId(const std::string& id) {
    auto entry = index_.entry(id);
    if (!entry)
        return std::nullopt;
    return Found{id, std::move(*entry)};
}

std::optional<DesktopAppLookup::Found> DesktopAppLookup::entryForProcess(int32_t pid) {
    // A helper process is its program's: walk up while the parents run from the same folder.
    constexpr int ancestorLimit = 8;
    const auto executable = processes_.executable(pid);
    if (!executable)
        return std::nullopt;
    const fs::path folder = fs::path(*executable).parent_path();
    // Level 0 is the process itself, so at most nine processes are looked at, and pid 1 is never
    // one of them.
    for (int level = 0; level <= ancestorLimit && pid > 1; ++level) {
        const auto current = level == 0 ? executable : processes_.executable(pid);
        // The folder is that of the first process throughout: /opt/x/helper may climb to
        // /opt/x/main, but a parent in another folder ends the search.
        if (!current || fs::path(*current).parent_path() != folder)
            break;
        if (const auto* starters = ExecutableMatch::starters(index_, *current)) {
            const auto commandLine = processes_.commandLine(pid);
            const auto* starter =
                ExecutableMatch::best(*starters, commandLine.value_or(std::vector<std::string>{}));
            // Without a fitting starter, or when the index has no entry for its id, the search
            // goes on with the parent.
            if (auto found = starter ? entryForId(starter->id) : std::nullopt)
                return found;
        }
        const auto record = processes_.process(pid);
        if (!record || record->parent == pid)
            break;
        pid = record->parent;
    }
    return std::nullopt;
}

std::optional<DesktopAppLookup::Found> DesktopAppLookup::entryFromLaunchUnit(int32_t pid) {
    // A candidate is only a reading of a unit name; it counts once an installed entry has that id.
    for (const std::string& id : AppLaunchUnit::idCandidatesOf(procRoot_, pid))
        if (auto found = entryForId(id))
            return found;
    return std::nullopt;
}

AppInfo DesktopAppLookup::infoFor(const Found& found) const {
    std::string name = found.entry.localizedName(locales_);
    return AppInfo{found.id, name.empty() ? found.id : std::move(name)};
}

std::optional<std::string> DesktopAppLookup::displayName(const std::string& id) {
    const auto found = entryForId(id);
    if (!found || found->entry.hidden)
        return std::nullopt;
    std::string name = found->entry.localizedName(locales_);
    if (name.empty())
        return std::nullopt;
    return name;
}

AppInfo DesktopAppLookup::appFor(int32_t pid) {
    if (pid > 0) {
        if (auto id = FlatpakInfo::appIdOf(procRoot_, pid)) {
            if (auto found = entryForId(*id))
                return infoFor(*found);
            // The Flatpak id settles the matter even without an installed entry: it serves as both
            // id and name, and the later steps are not tried.
            return AppInfo{*id, *id};
        }
        if (auto found = entryFromLaunchUnit(pid))
            return infoFor(*found);
        if (auto found = entryForProcess(pid))
            return infoFor(*found);
    }
    return AppInfo{std::nullopt, "pid " + std::to_string(pid)};
}

} // namespace tavelle
