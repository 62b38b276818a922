#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// One process as the process table reports it.
struct ProcessRecord {
    int32_t pid = 0;
    int32_t parent = 0;
    int32_t session = 0; // session id; equals pid for a session leader
    std::string command; // the kernel's short command name
    // Its controlling terminal is a pseudo-terminal (on Linux a /dev/pts device).
    bool hasPseudoTerminal = false;
    bool operator==(const ProcessRecord&) const = default;
};

// The operating system's processes (/proc on Linux). Never throws; failures are nullopt.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // When the process started, in a unit of the platform's choice; a reused pid gives
    // a different value. nullopt when the process does not exist or cannot be read.
    virtual std::optional<uint64_t> startTime(int32_t pid) = 0;
    // Absolute path of the process's executable.
    virtual std::optional<std::string> executable(int32_t pid) = 0;
    // The process's arguments, the program's own name first; nullopt when unreadable.
    virtual std::optional<std::vector<std::string>> commandLine(int32_t pid) = 0;
    // One process's record (its parent, session, ...), without reading the whole table.
    virtual std::optional<ProcessRecord> process(int32_t pid) = 0;
    // All processes; nullopt when the table cannot be read.
    virtual std::optional<std::vector<ProcessRecord>> processes() = 0;
    // The direct children of a process; nullopt when they cannot be found. By default from
    // the whole table; a platform that can list one process's children does without it.
    virtual std::optional<std::vector<ProcessRecord>> children(int32_t pid) {
        auto all = processes();
        if (all)
            std::erase_if(*all,
                          [pid](const ProcessRecord& record) { return record.parent != pid; });
        return all;
    }
    // Whether the process holds the master side of a pseudo-terminal open (/dev/ptmx).
    virtual bool holdsPseudoTerminalMaster(int32_t pid) = 0;
};

} // namespace tavelle
