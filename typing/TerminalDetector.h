#pragma once

#include "typing/ProcessTable.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace tavelle {

// Whether keys go to a terminal. The focused element decides where the accessibility bus
// names its kind, so an editor with a terminal panel is a terminal only in that panel; where it
// does not (xterm exposes nothing), the process does, from the process table rather than a
// list of known terminals; each process's answer is reused for 30 seconds.
class TerminalDetector {
public:
    static constexpr double cacheSeconds = 30;
    // Processes remembered at most: the cache does not grow with every process ever seen.
    static constexpr size_t cacheLimit = 64;

    explicit TerminalDetector(ProcessTable& processes) : processes_(processes) {}

    // now: wall-clock seconds; a clock set back keeps the cached answer.
    bool isTerminal(int32_t pid, double now);
    // elementIsTerminal: what the focused element's role says, absent when it is unknown.
    bool isTerminal(int32_t pid, std::optional<bool> elementIsTerminal, double now) {
        return elementIsTerminal ? *elementIsTerminal : isTerminal(pid, now);
    }

    // A terminal holds a pseudo-terminal master open and has a direct child that leads its
    // own session on a pseudo-terminal (the shell it started).
    static bool test(ProcessTable& processes, int32_t pid);

    size_t cachedProcesses() const { return known_.size(); }

private:
    struct Known {
        bool isTerminal;
        double time;
    };
    ProcessTable& processes_;
    std::unordered_map<int32_t, Known> known_;
};

} // namespace tavelle
