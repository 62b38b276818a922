#pragma once

#include "typing/ProcessTable.h"

#include <map>
#include <set>

namespace tavelle {

// A process table held in memory; counts how often the whole table is read.
class FakeProcessTable final : public ProcessTable {
public:
    std::optional<uint64_t> startTime(int32_t pid) override;
    std::optional<std::string> executable(int32_t pid) override;
    std::optional<std::vector<std::string>> commandLine(int32_t pid) override;
    std::optional<ProcessRecord> process(int32_t pid) override;
    std::optional<std::vector<ProcessRecord>> processes() override;
    bool holdsPseudoTerminalMaster(int32_t pid) override { return ptyMasters.count(pid) > 0; }

    // A process; its start time is taken from `started`.
    void add(ProcessRecord record, uint64_t started = 1, std::string executable = {});
    void remove(int32_t pid);

    std::map<int32_t, ProcessRecord> records;
    std::map<int32_t, uint64_t> startTimes;
    std::map<int32_t, std::string> executables;
    std::map<int32_t, std::vector<std::string>> commandLines;
    std::set<int32_t> ptyMasters;
    bool tableReadable = true;
    int tableReads = 0;
};

} // namespace tavelle
