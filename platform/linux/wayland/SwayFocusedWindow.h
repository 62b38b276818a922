#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavelle {

// The process of the focused window as sway (and compositors speaking its IPC) tells any
// program of the session over the socket named by $SWAYSOCK. GNOME Shell keeps its window
// list to privileged callers; this is the one Wayland compositor here that shares it.
class SwayFocusedWindow {
public:
    // Bounds a compositor that does not answer: the question is asked when a field gains the
    // input method's focus, so it must not hold the keys up.
    static constexpr int answerMilliseconds = 100;

    // 0 without $SWAYSOCK, when the compositor does not answer in time or no window has focus.
    static int32_t process();
    static int32_t process(const std::string& socketPath);
    // The focused window's pid in a GET_TREE answer (JSON); 0 when there is none.
    static int32_t focusedProcess(std::string_view tree);
};

} // namespace tavelle
