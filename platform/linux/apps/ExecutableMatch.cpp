#include "platform/linux/apps/ExecutableMatch.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace tavelle {

namespace fs = std::filesystem;

const std::vector<ExecutableMatch::Starter>*
ExecutableMatch::starters(DesktopEntryIndex& index, const std::string& executable) {
    std::string resolved = DesktopEntryIndex::realPath(executable);
    if (const auto* found = index.startersAt(resolved))
        return found;
    if (auto plain = unwrapped(resolved)) {
        if (const auto* found = index.startersAt(DesktopEntryIndex::realPath(*plain)))
            return found;
        resolved = *plain;
    }
    return index.startersNamed(fs::path(resolved).filename().string());
}

std::optional<std::string> ExecutableMatch::unwrapped(const std::string& executable) {
    const fs::path path(executable);
    const std::string name = path.filename().string();
    for (const std::string_view suffix : {".bin", "-bin", ".real", "-real", ".wrapped", "-wrapped"})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return (path.parent_path() / name.substr(0, name.size() - suffix.size())).string();
    return std::nullopt;
}

const ExecutableMatch::Starter* ExecutableMatch::best(const std::vector<Starter>& starters,
                                                      const std::vector<std::string>& commandLine) {
    // How well an entry fits: all its arguments among the process's (the more the better),
    // then visible, then not a settings entry. An entry that passes an argument the process
    // lacks did not start it (an interpreter's entry names one script, not every one).
    auto fit = [&](const Starter& starter) -> std::optional<std::tuple<int, bool, bool>> {
        int arguments = -static_cast<int>(starter.arguments.size()); // unknown: the fewest
        if (!commandLine.empty()) {
            for (const std::string& argument : starter.arguments)
                if (std::find(commandLine.begin() + 1, commandLine.end(), argument) ==
                    commandLine.end())
                    return std::nullopt;
            arguments = static_cast<int>(starter.arguments.size());
        }
        return std::tuple(arguments, starter.visible, !starter.settings);
    };
    const Starter* best = nullptr;
    std::optional<std::tuple<int, bool, bool>> bestFit;
    for (const Starter& starter : starters)
        if (auto score = fit(starter); score && (!bestFit || *score > *bestFit)) {
            best = &starter;
            bestFit = score;
        }
    return best;
}

} // namespace tavelle
