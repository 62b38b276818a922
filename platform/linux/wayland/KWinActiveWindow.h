#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavelle {

// The process of KWin's active window. KWin keeps its window list to programs it trusts, but
// runs a script for any program of the session (org.kde.kwin.Scripting on the session bus);
// the script names the active window's process in a call back to the asker.
class KWinActiveWindow {
public:
    // Bounds a compositor that does not answer: the question is asked when a field gains the
    // input method's focus, so it must not hold the keys up.
    static constexpr int answerMilliseconds = 100;

    // 0 outside a KDE session, when KWin does not answer in time or no window is active.
    static int32_t process();
    // Asks the KWin on the bus at `address` (a D-Bus address).
    static int32_t process(const std::string& address);
    // The script: reports the active window's pid (0 without one) to `service`'s object at
    // `path`, as a call of Report(int32) on `interface`.
    static std::string script(std::string_view service, std::string_view path,
                              std::string_view interface);
};

} // namespace tavelle
