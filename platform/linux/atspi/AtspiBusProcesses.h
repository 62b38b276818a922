#pragma once

#include "platform/linux/atspi/AtspiCallTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

typedef struct _AtspiAccessible AtspiAccessible;

namespace tavelle {

// Which process an accessible object belongs to, asked of the accessibility bus by its
// application's bus name and remembered per name; and the other way, the application object
// of a process.
class AtspiBusProcesses {
public:
    std::optional<int32_t> processOf(AtspiAccessible* object, const AtspiCallTime& time);
    // The application object (owned) of the process on the accessibility bus.
    AtspiAccessible* applicationOf(int32_t pid, const AtspiCallTime& time);
    void dropExited(const std::function<bool(int32_t pid)>& exited);
    void clear() { pids_.clear(); }

private:
    std::unordered_map<std::string, int32_t> pids_;
};

} // namespace tavelle
