#pragma once

#include "platform/linux/atspi/AtspiBusProcesses.h"

#include <chrono>
#include <cstdint>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace tavelle {

// The process whose element or window gained the focus last, as the accessibility bus tells
// it in every session type: on Wayland, where no window list is open to other programs, it
// names the application in front. Follows the focus and activation events; a process whose
// focused element or window lets go of it is in front no more. Main thread only (the GLib
// main loop hands the events over).
class AtspiFocusedProcess {
public:
    AtspiFocusedProcess() = default;
    ~AtspiFocusedProcess();
    AtspiFocusedProcess(const AtspiFocusedProcess&) = delete;
    AtspiFocusedProcess& operator=(const AtspiFocusedProcess&) = delete;

    // Listens once accessibility is on; asked again by process() now and then.
    bool open();
    // 0 while no focus was seen (or accessibility is off).
    int32_t process();

    // How long asking the bus for a process may take, and how often listening is tried
    // again while accessibility is off.
    static constexpr std::chrono::milliseconds askTime{200};
    static constexpr std::chrono::seconds retryAfter{3};

private:
    static void onEvent(AtspiEvent* event, void* self);
    void changed(AtspiAccessible* source, bool gained);

    AtspiEventListener* listener_ = nullptr;
    AtspiBusProcesses processes_;
    int32_t pid_ = 0;
    std::chrono::steady_clock::time_point triedAt_{};
};

} // namespace tavelle
