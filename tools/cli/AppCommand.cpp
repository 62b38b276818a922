#include "core/Json.h"
#include "platform/linux/DesktopAppLookup.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "tools/cli/Commands.h"
#include "typing/Clock.h"
#include "typing/TerminalDetector.h"

#include <charconv>
#include <iostream>

namespace tavelle::cli {

// What Tavelle makes of a running process: its application and whether it is a terminal.
int runApp(const Invocation& invocation) {
    int32_t pid = 0;
    const std::string* argument =
        invocation.arguments.size() == 1 ? &invocation.arguments[0] : nullptr;
    if (argument) {
        const auto [end, error] =
            std::from_chars(argument->data(), argument->data() + argument->size(), pid);
        if (error != std::errc() || end != argument->data() + argument->size() || pid <= 0)
            argument = nullptr;
    }
    if (!argument) {
        invocation.err << "usage: tavelle-cli app PID\n";
        return 2;
    }
    ProcfsProcessTable processes;
    if (!processes.startTime(pid)) {
        invocation.err << "tavelle-cli app: no process " << pid << '\n';
        return 1;
    }
    DesktopAppLookup apps(processes);
    const AppInfo info = apps.appFor(pid);
    TerminalDetector terminals(processes);
    nlohmann::ordered_json answer;
    // The desktop id under its Linux name; bundleID stays for the scripts that read it.
    const auto id = info.desktopID ? nlohmann::ordered_json(*info.desktopID) : nullptr;
    answer["bundleID"] = id;
    answer["desktopID"] = id;
    answer["name"] = info.name;
    answer["isTerminal"] = terminals.isTerminal(pid, Clock::system().wallNow());
    invocation.out << answer.dump() << '\n';
    return 0;
}

} // namespace tavelle::cli
