#pragma once

#include "typing/Accessibility.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_set>

typedef struct _AtspiAccessible AtspiAccessible;

namespace tavelle {

// The applications that let an AT-SPI call run out of time: later reads for them return at
// once until they answer a ping again, so that a hung application costs one budget.
class AtspiUnresponsiveApps {
public:
    using Timeout = AccessibleElement::Timeout;

    bool contains(int32_t pid) const { return pids_->count(pid) > 0; }
    // How a call about one of the application's objects went; a failure after most of its
    // time is the application not answering.
    void callEnded(int32_t pid, AtspiAccessible* object, bool failed,
                   std::chrono::steady_clock::duration took, Timeout timeout);
    void erase(int32_t pid) { pids_->erase(pid); }
    // Forgets them all; pings still in flight answer into nothing.
    void clear() { pids_ = std::make_shared<std::unordered_set<int32_t>>(); }

private:
    void mark(int32_t pid, AtspiAccessible* object);

    // Shared with the pings in flight, which may answer after this object is gone.
    std::shared_ptr<std::unordered_set<int32_t>> pids_ =
        std::make_shared<std::unordered_set<int32_t>>();
};

} // namespace tavelle
