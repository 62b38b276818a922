#pragma once

#include "typing/ProcessTable.h"

#include <string>
#include <string_view>

namespace tavelle {

// The process table read from /proc.
class ProcfsProcessTable final : public ProcessTable {
public:
    explicit ProcfsProcessTable(std::string root = "/proc") : root_(std::move(root)) {}

    // Clock ticks since boot, from /proc/<pid>/stat.
    std::optional<uint64_t> startTime(int32_t pid) override;
    std::optional<std::string> executable(int32_t pid) override;
    std::optional<std::vector<std::string>> commandLine(int32_t pid) override;
    std::optional<ProcessRecord> process(int32_t pid) override;
    std::optional<std::vector<ProcessRecord>> processes() override;
    // From /proc/<pid>/task/*/children (no walk of the table); the table where the kernel
    // has no such files.
    std::optional<std::vector<ProcessRecord>> children(int32_t pid) override;
    bool holdsPseudoTerminalMaster(int32_t pid) override;
    // The process has a shared library mapped whose file name starts with `library`
    // ("libgtk-3.so"), from /proc/<pid>/maps.
    bool mapsLibrary(int32_t pid, std::string_view library) const;

    struct Stat {
        ProcessRecord record;
        uint64_t startTime = 0;
    };
    // One /proc/<pid>/stat line; the command may hold spaces and parentheses.
    static std::optional<Stat> parseStat(std::string_view line);
    // Unix98 pseudo-terminal slaves have majors 136 to 143.
    static bool isPseudoTerminalDevice(uint64_t ttyNumber);

private:
    std::optional<Stat> stat(int32_t pid) const;
    std::string root_;
};

} // namespace tavelle
