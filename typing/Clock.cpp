/*
 * One shared instance, built on first use, answers monotonicNow() from the steady clock and
 * wallNow() from the system clock, as seconds with a fraction.
 */
#include "typing/Clock.h"

namespace tavelle {

namespace {
class SystemClock final : public Clock {
public:
    std::chrono::steady_clock::time_point monotonicNow() override {
        return std::chrono::steady_clock::now();
    }
    double wallNow() override {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};
} // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace tavelle
