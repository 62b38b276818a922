/*
 * Queries window manager properties over a private xcb connection. Most questions go through one
 * property reader that returns an empty list for a failed request, a missing property or a wrong
 * type, so callers need no error handling of their own. Atoms are interned once at construction
 * and shared by the queries. To follow activations, a caller first subscribes to root property
 * changes, then waits on the file descriptor, drains the events and asks for the active window
 * again.
 */
#include "platform/linux/x11/X11Windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace tavelle {

struct X11Windows::Atoms {
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t typeNormal = XCB_ATOM_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t pid = XCB_ATOM_NONE;
    xcb_atom_t wmCheck = XCB_ATOM_NONE;
};

namespace {

// Waits for the reply, so each name costs one round trip. A failed request gives XCB_ATOM_NONE,
// which cardinals() answers with an empty list when it is the property asked for.
xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::unique_ptr<X11Windows> X11Windows::connect(const char* display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // A failed xcb_connect() still returns a connection object, in an error state, and that too
    // has to be disconnected.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display string may select a screen other than the first; the iterator steps to that
    // screen so that its root window is used. Running out of screens ends the attempt.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it. From here the object owns
    // the connection.
    return std::unique_ptr<X11Windows>(new X11Windows(connection, it.data->root));
}

X11Windows::X11Windows(xcb_connection_t* connection, Window root)
    : connection_(connection), root_(root), atoms_(std::make_unique<Atoms>()) {
    atoms_->clientList = intern(connection_, "_NET_CLIENT_LIST");
    atoms_->activeWindow = intern(connection_, "_NET_ACTIVE_WINDOW");
    atoms_->windowType = intern(connection_, "_NET_WM_WINDOW_TYPE");
    atoms_->typeNormal = intern(connection_, "_NET_WM_WINDOW_TYPE_NORMAL");
    atoms_->state = intern(connection_, "_NET_WM_STATE");
    atoms_->skipTaskbar = intern(connection_, "_NET_WM_STATE_SKIP_TASKBAR");
    atoms_->pid = intern(connection_, "_NET_WM_PID");
    atoms_->wmCheck = intern(connection_, "_NET_SUPPORTING_WM_CHECK");
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection_, &xcb_res_id);
    hasResExtension_ = res && res->present;
}

// Defined here, where Atoms is a complete type, because destroying the unique_ptr member needs
// that.
X11Windows::~X11Windows() {
    xcb_disconnect(connection_);
}

std::vector<uint32_t> X11Windows::cardinals(Window window, uint32_t property, uint32_t type) {
    if (property == XCB_ATOM_NONE)
        return {};
    // The length counts 32-bit units, so at most 4096 values are read and a longer list is cut
    // there.
    auto cookie = xcb_get_property(connection_, 0, window, property, type, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
    // A missing property comes back as a valid reply with type None and format 0, and a property
    // of another type carries its real type; both end here.
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make three values. Unlike Xlib, xcb keeps format 32 values
    // at four bytes each. The vector copies them before the reply is freed.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + std::max(count, 0));
}

std::vector<X11Windows::Window> X11Windows::clientList() {
    return cardinals(root_, atoms_->clientList, XCB_ATOM_WINDOW);
}

std::optional<X11Windows::Window> X11Windows::activeWindow() {
    const auto active = cardinals(root_, atoms_->activeWindow, XCB_ATOM_WINDOW);
    if (active.empty() || active.front() == XCB_WINDOW_NONE)
        return std::nullopt;
    return active.front();
}

bool X11Windows::isRegularAppWindow(Window window) {
    const auto types = cardinals(window, atoms_->windowType, XCB_ATOM_ATOM);
    // Without a type a managed top-level window counts as normal.
    if (!types.empty() && types.front() != atoms_->typeNormal)
        return false;
    const auto states = cardinals(window, atoms_->state, XCB_ATOM_ATOM);
    // The state property holds any number of atoms in no fixed order, so the whole list is
    // searched; an empty list passes.
    return std::find(states.begin(), states.end(), atoms_->skipTaskbar) == states.end();
}

std::optional<int32_t> X11Windows::pid(Window window) {
    const auto pids = cardinals(window, atoms_->pid, XCB_ATOM_CARDINAL);
    // Zero and values that do not fit a signed 32-bit pid are treated as absent, and the question
    // goes on to the server.
    if (!pids.empty() && pids.front() > 0 && pids.front() <= uint32_t(INT32_MAX))
        return int32_t(pids.front());
    if (!hasResExtension_)
        return std::nullopt;
    // The server knows the pid of local clients even when they do not say it themselves.
    xcb_res_client_id_spec_t query{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto cookie = xcb_res_query_client_ids(connection_, 1, &query);
    std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
        xcb_res_query_client_ids_reply(connection_, cookie, nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
         xcb_res_client_id_value_next(&it)) {
        // A reply entry may hold another kind of id or no value, so both are checked before the
        // first value is read.
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) ||
            xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        const uint32_t value = *xcb_res_client_id_value_value(it.data);
        if (value > 0 && value <= uint32_t(INT32_MAX))
            return int32_t(value);
    }
    return std::nullopt;
}

bool X11Windows::hasWindowManager() {
    const auto check = cardinals(root_, atoms_->wmCheck, XCB_ATOM_WINDOW);
    if (check.empty() || check.front() == XCB_WINDOW_NONE)
        return false;
    // A stale property of a window manager that went away points to no window, or to one
    // that does not point to itself.
    const auto self = cardinals(check.front(), atoms_->wmCheck, XCB_ATOM_WINDOW);
    // For example, if the root names window 0x400001, that window must carry the same property
    // with the value 0x400001.
    return !self.empty() && self.front() == check.front();
}

void X11Windows::watchActiveWindow() {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Other clients' masks on the root are their own; this only adds ours.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // No reply is awaited here, so without the flush the request could stay in xcb's output buffer
    // and no events would arrive.
    xcb_flush(connection_);
}

// Keeps reading after the first match so that the queue ends up empty; several activations are
// reported as one change. A broken connection also ends the loop, and isBroken() tells the two
// apart.
bool X11Windows::drainEvents() {
    bool changed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            changed = changed || (notify->window == root_ && notify->atom == atoms_->activeWindow);
        }
        std::free(event);
    }
    return changed;
}

// Events that arrive while a reply is being awaited move into xcb's own queue, and the descriptor
// no longer signals them; drainEvents() finds them there. The descriptor belongs to the connection
// and must not be closed by the caller.
int X11Windows::fileDescriptor() const {
    return xcb_get_file_descriptor(connection_);
}

bool X11Windows::isBroken() const {
    return xcb_connection_has_error(connection_) != 0;
}

} // namespace tavelle
