#pragma once

#include "typing/Clock.h"

namespace tavelle {

// A clock that moves only when told to.
class FakeClock final : public Clock {
public:
    std::chrono::steady_clock::time_point monotonicNow() override { return monotonic_; }
    double wallNow() override { return wall_; }

    void advance(std::chrono::microseconds by) {
        monotonic_ += by;
        wall_ += std::chrono::duration<double>(by).count();
    }

private:
    std::chrono::steady_clock::time_point monotonic_{};
    double wall_ = 1'000'000;
};

} // namespace tavelle
