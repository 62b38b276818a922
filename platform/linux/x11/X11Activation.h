#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavelle {

// Bringing a window of Tavelle's to the front when the user asked for it elsewhere (a second
// start from the applications menu), as EWMH and the startup-notification protocol have it:
// _NET_ACTIVE_WINDOW with the time of the user's request, which the window manager's focus
// stealing prevention weighs, and the end of the launch feedback the start caused.
class X11Activation {
public:
    // Asks the window manager of the display (null: $DISPLAY) to activate the window. The
    // startup id, when there is one, gives the time of the request and its launch feedback is
    // ended; without one the server's current time is taken. False without a display.
    static bool activate(uint32_t window, std::string_view startupId,
                         const char* display = nullptr);
    // Ends the launch feedback of a start that opens no window.
    static bool finishStartup(std::string_view startupId, const char* display = nullptr);

    // The time in a startup id's "_TIME<n>" ending.
    static std::optional<uint32_t> timeOf(std::string_view startupId);
    // The "remove" message of the startup-notification protocol for that id, with its
    // terminating zero byte.
    static std::string removeMessage(std::string_view startupId);
};

} // namespace tavelle
