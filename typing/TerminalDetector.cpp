#include "typing/TerminalDetector.h"

namespace tavelle {

bool TerminalDetector::isTerminal(int32_t pid, double now) {
    if (auto entry = known_.find(pid);
        entry != known_.end() && now - entry->second.time < cacheSeconds)
        return entry->second.isTerminal;
    const bool answer = test(processes_, pid);
    if (known_.size() >= cacheLimit && !known_.contains(pid)) {
        std::erase_if(known_,
                      [&](const auto& entry) { return now - entry.second.time >= cacheSeconds; });
        if (known_.size() >= cacheLimit)
            known_.clear();
    }
    known_[pid] = Known{answer, now};
    return answer;
}

bool TerminalDetector::test(ProcessTable& processes, int32_t pid) {
    if (pid <= 0 || !processes.holdsPseudoTerminalMaster(pid))
        return false;
    const auto table = processes.processes();
    if (!table)
        return false;
    for (const ProcessRecord& record : *table)
        if (record.parent == pid && record.session == record.pid && record.hasPseudoTerminal)
            return true;
    return false;
}

} // namespace tavelle
