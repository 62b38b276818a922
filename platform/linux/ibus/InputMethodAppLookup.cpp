#include "platform/linux/ibus/InputMethodAppLookup.h"

#include "core/Unicode.h"

namespace tavelle {

std::string InputMethodAppLookup::programOf(std::string_view clientName) {
    const size_t colon = clientName.find(':');
    if (colon == std::string_view::npos)
        return {};
    // Shown to the user and written to the log: bounded, well-formed, one line.
    std::string program = unicode::sanitized(clientName.substr(colon + 1, 64));
    std::erase_if(program, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return program;
}

int32_t InputMethodAppLookup::processOf(std::string_view program, ProcessTable& processes) {
    if (program.empty())
        return 0;
    const auto fileName = [](std::string_view path) {
        const size_t slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    // The kernel keeps 15 bytes of a command name (a script's own name, not its
    // interpreter's); a longer name is told by the executable or the first argument.
    constexpr size_t commandBytes = 15;
    const std::string_view command = program.substr(0, commandBytes);
    int32_t newest = 0;
    uint64_t newestStart = 0;
    for (const ProcessRecord& record :
         processes.processes().value_or(std::vector<ProcessRecord>())) {
        if (record.command != command)
            continue;
        if (program.size() > commandBytes) {
            const auto arguments = processes.commandLine(record.pid);
            const auto executable = processes.executable(record.pid);
            if (!(arguments && !arguments->empty() && fileName(arguments->front()) == program) &&
                !(executable && fileName(*executable) == program))
                continue;
        }
        const uint64_t started = processes.startTime(record.pid).value_or(0);
        if (!newest || started > newestStart) {
            newest = record.pid;
            newestStart = started;
        }
    }
    return newest;
}

AppInfo InputMethodAppLookup::appFor(int32_t pid) {
    if (pid > 0)
        return processes_.appFor(pid);
    if (InputContext* context = focus_.context())
        if (std::string program = programOf(context->clientName()); !program.empty())
            return AppInfo{std::nullopt, program};
    return AppInfo{std::nullopt, "pid " + std::to_string(pid)};
}

} // namespace tavelle
