/*
 * Answers process queries from separate maps keyed by pid, so one fact about a process can be
 * missing while the others are known; a missing key gives nullopt. add() and remove() keep the
 * maps in step.
 */
#include "platform/fake/FakeProcessTable.h"

namespace tavelle {

std::optional<uint64_t> FakeProcessTable::startTime(int32_t pid) {
    if (auto found = startTimes.find(pid); found != startTimes.end())
        return found->second;
    return std::nullopt;
}

std::optional<std::string> FakeProcessTable::executable(int32_t pid) {
    if (auto found = executables.find(pid); found != executables.end())
        return found->second;
    return std::nullopt;
}

std::optional<std::vector<std::string>> FakeProcessTable::commandLine(int32_t pid) {
    if (auto found = commandLines.find(pid); found != commandLines.end())
        return found->second;
    return std::nullopt;
}

std::optional<ProcessRecord> FakeProcessTable::process(int32_t pid) {
    if (auto found = records.find(pid); found != records.end())
        return found->second;
    return std::nullopt;
}

std::optional<std::vector<ProcessRecord>> FakeProcessTable::processes() {
    // Counted before the check, so failed reads count too.
    ++tableReads;
    if (!tableReadable)
        return std::nullopt;
    // The map is sorted, so records come out by ascending pid.
    std::vector<ProcessRecord> all;
    for (const auto& [pid, record] : records)
        all.push_back(record);
    return all;
}

void FakeProcessTable::add(ProcessRecord record, uint64_t started, std::string executable) {
    startTimes[record.pid] = started;
    // Adding a pid again without an executable keeps the earlier path.
    if (!executable.empty())
        executables[record.pid] = std::move(executable);
    // std::move is only a cast, so record.pid is still intact as the key.
    records[record.pid] = std::move(record);
}

void FakeProcessTable::remove(int32_t pid) {
    records.erase(pid);
    startTimes.erase(pid);
    executables.erase(pid);
    commandLines.erase(pid);
    ptyMasters.erase(pid);
}

} // namespace tavelle
