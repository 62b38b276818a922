#pragma once

#include "platform/linux/apps/DesktopEntryIndex.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// Which desktop entry started a program. Programs are often started through a wrapper (a
// script or a link named after the program): an executable with a wrapper suffix
// (soffice.bin) stands for the one without, and an executable no entry names exactly is
// matched by its file name. Where several entries start the same program, the one whose Exec
// arguments the process was started with wins, then a visible one, then one outside the
// Settings category: xfce4-terminal is the terminal, not its preferences.
struct ExecutableMatch {
    using Starter = DesktopEntryIndex::Starter;

    // The entries that start that executable, by its real path, then the path it unwraps to,
    // then its file name; null when none does.
    static const std::vector<Starter>* starters(DesktopEntryIndex& index,
                                                const std::string& executable);
    // Of the entries that start a process's program, the one that started it most likely;
    // commandLine is the process's arguments, its own name first (empty when unknown);
    // null when every entry passes an argument the process was not started with.
    static const Starter* best(const std::vector<Starter>& starters,
                               const std::vector<std::string>& commandLine);
    // The executable a wrapped one stands for: /x/soffice.bin -> /x/soffice; nullopt when
    // the name has no wrapper suffix.
    static std::optional<std::string> unwrapped(const std::string& executable);
};

} // namespace tavelle
