#pragma once

#include "typing/Accessibility.h"
#include "typing/AppInfo.h"
#include "typing/Clock.h"
#include "typing/CursorContext.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace tavelle {

// Which application receives a key (cached per process) and what its focused field shows
// around the cursor (read within a fixed time budget).
class ContextReader {
public:
    using StartTime = std::function<std::optional<uint64_t>(int32_t pid)>;
    using ReadApp = std::function<AppInfo(int32_t pid)>;

    static constexpr std::chrono::milliseconds budgetLimit{50};
    static constexpr int64_t beforeWindow = 300; // code points read before the cursor
    static constexpr size_t cacheLimit = 64;

    ContextReader(Accessibility& accessibility, Clock& clock, StartTime startTime, ReadApp readApp);

    AppInfo app(int32_t pid);
    // nullopt when nothing usable could be read; the decider then works from the typed text.
    std::optional<CursorContext> read(int32_t pid);

    size_t cachedApps() const { return apps_.size(); }

private:
    struct Cached {
        std::optional<uint64_t> started;
        AppInfo info;
    };
    struct Budget {
        std::chrono::steady_clock::time_point start;
        std::chrono::microseconds limit{0};
    };

    // The time left for the next call; nullopt once it is spent.
    std::optional<AccessibleElement::Timeout> remaining() const;
    template <class Call> auto gated(Call&& call) -> decltype(call(AccessibleElement::Timeout{}));

    Accessibility& accessibility_;
    Clock& clock_;
    StartTime startTime_;
    ReadApp readApp_;
    std::unordered_map<int32_t, Cached> apps_;
    Budget budget_;
};

} // namespace tavelle
