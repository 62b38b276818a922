// Times the focused-field read alone: ContextReader::read over AT-SPI for one process,
// repeated. Prints the median and the 99th percentile in milliseconds.
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "typing/Clock.h"
#include "typing/ContextReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <glib.h>
#include <vector>

using namespace tavelle;

int main(int argc, char** argv) {
    // Exit code 2 stands for wrong usage and 3 for an accessibility connection that would not
    // open, so a calling script can tell them apart.
    if (argc != 3) {
        std::fprintf(stderr, "usage: atspi_read PID COUNT\n");
        return 2;
    }
    const int32_t pid = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    AtspiAccessibility accessibility([](int32_t) { return std::nullopt; });
    if (!accessibility.open())
        return 3;
    ContextReader reader(accessibility, Clock::system(), nullptr, nullptr);
    std::vector<double> times;
    int empty = 0;
    for (int i = 0; i < count; ++i) {
        // Work already queued on the default GLib context is dispatched before the clock starts,
        // so it is not charged to the read. FALSE keeps the call from blocking, and the loop ends
        // once nothing is ready.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        const auto start = std::chrono::steady_clock::now();
        const auto context = reader.read(pid);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // An empty read stays in the timings and is counted beside them, since a good median means
        // little if most reads found no text.
        if (!context || context->before.empty())
            ++empty;
    }
    std::sort(times.begin(), times.end());
    // Takes the sorted time at the truncated index: of 50 reads, 0.5 gives index 25 and 0.99 gives
    // 49, the slowest.
    auto at = [&](double share) {
        return times[std::min(times.size() - 1, static_cast<size_t>(share * times.size()))];
    };
    std::printf("AT-SPI read: %d reads, median %.2f ms, p99 %.2f ms, %d without text\n", count,
                at(0.5), at(0.99), empty);
    accessibility.close();
    return 0;
}
