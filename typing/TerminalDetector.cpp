#include "typing/TerminalDetector.h"

#include <algorithm>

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
    // The children first: a list of a few, where the open files of a busy program (a browser)
    // may run into thousands.
    const auto children = pid > 0 ? processes.children(pid) : std::nullopt;
    if (!children)
        return false;
    const bool startedShell = std::ranges::any_of(*children, [](const ProcessRecord& child) {
        return child.session == child.pid && child.hasPseudoTerminal;
    });
    return startedShell && processes.holdsPseudoTerminalMaster(pid);
}

} // namespace tavelle
