#pragma once

#include "platform/linux/atspi/AtspiCallTime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

typedef struct _AtspiAccessible AtspiAccessible;

namespace tavelle {

class AtspiUnresponsiveApps;

// The search for an application's focused element with text, where no event told where its
// focus is: its Collection interface, or where it has none (GTK 4, Qt) its windows' tree, the
// active window first. A search runs within a key press's time and then on in short slices on
// the main loop; one search at a time. Main thread only.
class AtspiTreeSearch {
public:
    using Found = std::function<void(int32_t pid, AtspiAccessible* found)>;
    using Finished = std::function<void(int32_t pid)>;

    // Bounds of the tree search.
    static constexpr int nodeLimit = 4000;
    static constexpr std::chrono::milliseconds slice{4};
    static constexpr std::chrono::milliseconds sliceCallTimeout{200};
    static constexpr std::chrono::seconds retryAfter{2};

    // found: a slice found the focus (owned); finished: a slice ended without finding it.
    AtspiTreeSearch(AtspiUnresponsiveApps& unresponsive, Found found, Finished finished);
    ~AtspiTreeSearch();
    AtspiTreeSearch(const AtspiTreeSearch&) = delete;
    AtspiTreeSearch& operator=(const AtspiTreeSearch&) = delete;

    // The first focused element with text its Collection interface names (owned), if any.
    static AtspiAccessible* askCollection(AtspiUnresponsiveApps& unresponsive, int32_t pid,
                                          AtspiAccessible* app, const AtspiCallTime& time);
    // Starts or carries on the search of the application's tree. inPlace: also search within
    // the time; else only set up the search for the slices. The focused element (owned).
    AtspiAccessible* search(int32_t pid, AtspiAccessible* app, const AtspiCallTime& time,
                            bool inPlace);
    // Whether a search for the process is set up, and whether it is still under way.
    bool isFor(int32_t pid) const;
    bool isUnderWayFor(int32_t pid) const;
    // The process searched; 0 without a search.
    int32_t pid() const;
    // Ends the search; during its own calls (which hand libatspi's events over) it only marks
    // it, and it is gone once they return.
    void end();

private:
    struct Search;

    AtspiAccessible* carryOn(const AtspiCallTime& time);
    AtspiAccessible* searchOn(const AtspiCallTime& time);
    static int onSlice(void* self);

    AtspiUnresponsiveApps& unresponsive_;
    Found found_;
    Finished finished_;
    std::unique_ptr<Search> search_;
    // A search is making calls: libatspi hands its events over inside them, and one that ends
    // the search only marks it (see end).
    bool searching_ = false;
};

} // namespace tavelle
