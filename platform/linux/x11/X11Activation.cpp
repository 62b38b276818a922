#include "platform/linux/x11/X11Activation.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace tavelle {

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t own = 0; // the sender's window the protocols ask for

    explicit Connection(const char* display) {
        int screenNumber = 0;
        c = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return;
        root = it.data->root;
        own = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
    }
    ~Connection() {
        if (c) {
            if (own)
                xcb_destroy_window(c, own);
            // A round trip: everything sent is delivered before the connection goes.
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            xcb_disconnect(c);
        }
    }
    bool ok() const { return c && !xcb_connection_has_error(c) && root; }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // The server's time now: a property change on the own window carries it.
    uint32_t now() {
        const xcb_atom_t name = atom("_TAVELLE_TIME");
        xcb_change_property(c, XCB_PROP_MODE_APPEND, own, name, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
            const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            const uint32_t time =
                property ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
            std::free(event);
            if (property)
                return time;
        }
        return XCB_CURRENT_TIME;
    }

    void sendToRoot(xcb_client_message_event_t& message, uint32_t mask) {
        message.response_type = XCB_CLIENT_MESSAGE;
        xcb_send_event(c, 0, root, mask, reinterpret_cast<const char*>(&message));
    }

    void sendStartupMessage(const std::string& text) {
        const xcb_atom_t begin = atom("_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = atom("_NET_STARTUP_INFO");
        for (size_t at = 0; at < text.size(); at += 20) {
            xcb_client_message_event_t message{};
            message.format = 8;
            message.window = own;
            message.type = at == 0 ? begin : more;
            std::memcpy(message.data.data8, text.data() + at,
                        std::min<size_t>(20, text.size() - at));
            sendToRoot(message, XCB_EVENT_MASK_PROPERTY_CHANGE);
        }
    }
};

} // namespace

std::optional<uint32_t> X11Activation::timeOf(std::string_view startupId) {
    const size_t at = startupId.rfind("_TIME");
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = startupId.substr(at + 5);
    uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return time;
}

std::string X11Activation::removeMessage(std::string_view startupId) {
    std::string message = "remove: ID=\"";
    for (char ch : startupId) {
        if (ch == '"' || ch == '\\')
            message += '\\';
        message += ch;
    }
    message += '"';
    message += '\0';
    return message;
}

bool X11Activation::activate(uint32_t window, std::string_view startupId, const char* display) {
    Connection x(display);
    if (!x.ok())
        return false;
    const uint32_t time = timeOf(startupId).value_or(0);
    xcb_client_message_event_t message{};
    message.format = 32;
    message.window = window;
    message.type = x.atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 1; // asked for by an application, on the user's word
    message.data.data32[1] = time ? time : x.now();
    x.sendToRoot(message,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    if (!startupId.empty())
        x.sendStartupMessage(removeMessage(startupId));
    return true;
}

bool X11Activation::finishStartup(std::string_view startupId, const char* display) {
    if (startupId.empty())
        return true;
    Connection x(display);
    if (!x.ok())
        return false;
    x.sendStartupMessage(removeMessage(startupId));
    return true;
}

} // namespace tavelle
