#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

typedef struct _AtspiAccessible AtspiAccessible;

namespace tavelle {

// The process behind an accessible object: the accessibility bus's unix process id of the
// connection its application speaks from, remembered per bus name. Main thread only.
class AtspiBusProcesses {
public:
    // The answer remembered for the object's application, without asking.
    std::optional<int32_t> known(AtspiAccessible* object) const;
    // Asks the bus, waiting at most timeoutMs (libatspi would wait without a limit).
    std::optional<int32_t> ask(AtspiAccessible* object, int timeoutMs);
    void clear() { pids_.clear(); }
    // Drops the answers naming a process for which gone(pid) is true.
    template <typename Gone> void forget(Gone gone) {
        std::erase_if(pids_, [&](const auto& entry) { return gone(entry.second); });
    }

private:
    std::unordered_map<std::string, int32_t> pids_;
};

} // namespace tavelle
