#pragma once

#include "platform/linux/atspi/AtspiBusProcesses.h"
#include "platform/linux/atspi/AtspiStatus.h"

#include <chrono>
#include <cstdint>
#include <functional>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace tavelle {

// The process whose element or window gained the focus last, as the accessibility bus tells
// it in every session type: on Wayland, where no window list is open to other programs, it
// names the application in front. Follows the focus and activation events while accessibility
// is on, from the moment it is switched on; a process whose focused element or window lets go
// of it is in front no more. Main thread only (the GLib main loop hands the events over).
class AtspiFocusedProcess {
public:
    AtspiFocusedProcess() = default;
    ~AtspiFocusedProcess();
    AtspiFocusedProcess(const AtspiFocusedProcess&) = delete;
    AtspiFocusedProcess& operator=(const AtspiFocusedProcess&) = delete;

    // Follows the accessibility switch and listens while it is on; changed hears of every
    // change of process(). False without a session bus.
    bool open(std::function<void()> changed = {});
    // 0 while no focus was seen (or accessibility is off). Listening that failed while
    // accessibility is on is tried again now and then.
    int32_t process();

    // How long asking the bus for a process may take, and how often listening that failed is
    // tried again.
    static constexpr std::chrono::milliseconds askTime{200};
    static constexpr std::chrono::seconds retryAfter{3};

private:
    static void onEvent(AtspiEvent* event, void* self);
    void statusChanged();
    bool listen();
    void stopListening();
    void changed(AtspiAccessible* source, bool gained);
    void setProcess(int32_t pid);

    AtspiStatus status_;
    AtspiEventListener* listener_ = nullptr;
    AtspiBusProcesses processes_;
    int32_t pid_ = 0;
    std::function<void()> changed_;
    std::chrono::steady_clock::time_point triedAt_{};
};

} // namespace tavelle
