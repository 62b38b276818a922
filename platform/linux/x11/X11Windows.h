#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace tavelle {

// The top-level windows of the X11 session as the window manager announces them (EWMH).
// An xcb connection of its own: errors come back per request, so a window that vanishes
// mid-question only gives an absent answer.
class X11Windows {
public:
    using Window = uint32_t;

    // None when no display can be reached.
    static std::unique_ptr<X11Windows> connect(const char* display = nullptr);
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // _NET_CLIENT_LIST, in the window manager's order.
    std::vector<Window> clientList();
    // _NET_ACTIVE_WINDOW; none when nothing is active.
    std::optional<Window> activeWindow();
    // A window the user switches to: of the normal type and not kept off the taskbar.
    bool isRegularAppWindow(Window window);
    // The client's process: _NET_WM_PID, else the X resource extension's client id.
    std::optional<int32_t> pid(Window window);

    // Whether an EWMH window manager runs (_NET_SUPPORTING_WM_CHECK); only it announces the
    // active window.
    bool hasWindowManager();
    // Asks for property changes of the root window, to see activations.
    void watchActiveWindow();
    // Reads every pending event; true when the active window was among the changes.
    bool drainEvents();
    int fileDescriptor() const;
    bool isBroken() const;

private:
    struct Atoms;
    X11Windows(xcb_connection_t* connection, Window root);
    std::vector<uint32_t> cardinals(Window window, uint32_t property, uint32_t type);

    xcb_connection_t* connection_;
    Window root_;
    std::unique_ptr<Atoms> atoms_;
    bool hasResExtension_ = false;
};

} // namespace tavelle
