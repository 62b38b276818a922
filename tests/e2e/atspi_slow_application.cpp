// Plays an application whose accessibility tree is wide and slow to answer: a window holding a
// panel of many children, each answer a little late, and only the last child focused (a text
// field). Reads its focused element the way a key press does and prints
//   read <calls that reached the application during the read> <found|none>
//   slice <the most calls one main-loop iteration let through afterwards>
//   searched <calls in all> <found|none: whether a read finds the field once the search ended>
// for the case that checks that a slow application cannot hold up a key press.
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "typing/ContextReader.h"

#include <atomic>
#include <atspi/atspi-constants.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dbus/dbus.h>
#include <glib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// At two milliseconds an answer, a single question to each child already takes at least 800 ms.
constexpr int panelChildren = 400;
constexpr auto answerDelay = std::chrono::milliseconds(2);
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* windowPath = "/w";
constexpr const char* panelPath = "/w/p";

// Incremented on the application's thread and read on the main thread, hence atomic, like the two
// flags below.
std::atomic<int> calls{0};
std::atomic<bool> embedded{false};
std::atomic<bool> fieldAsked{false};
// Not atomic: it is set before the serving thread starts and only read after that.
std::string ownName;

std::string childPath(int index) {
    return std::string(panelPath) + "/" + std::to_string(index);
}
// The last child, "/w/p/399", so that a search going through the panel in order passes 399
// siblings first.
const std::string fieldPath = childPath(panelChildren - 1);

// The whole tree is computed from paths: root, window, panel, then 400 leaves. A leaf or an
// unknown path has no children.
std::vector<std::string> childrenOf(const std::string& path) {
    if (path == rootPath)
        return {windowPath};
    if (path == windowPath)
        return {panelPath};
    if (path == panelPath) {
        std::vector<std::string> children;
        for (int i = 0; i < panelChildren; ++i)
            children.push_back(childPath(i));
        return children;
    }
    return {};
}

std::string parentOf(const std::string& path) {
    if (path == windowPath)
        return rootPath;
    if (path == panelPath)
        return windowPath;
    // Searching backwards from position 0 can only match there, which makes this a prefix test.
    // The slash keeps the panel itself out of it.
    if (path.rfind(std::string(panelPath) + "/", 0) == 0)
        return panelPath;
    // The path AT-SPI uses for "no object"; the root gets it as its parent.
    return "/org/a11y/atspi/null";
}

// Writes an object reference, a struct of bus name and object path. libdbus takes the address of a
// string pointer, so both pointers need a variable of their own.
void appendReference(DBusMessageIter* into, const std::string& path) {
    DBusMessageIter pair;
    const char* name = ownName.c_str();
    const char* object = path.c_str();
    dbus_message_iter_open_container(into, DBUS_TYPE_STRUCT, nullptr, &pair);
    dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &name);
    dbus_message_iter_append_basic(&pair, DBUS_TYPE_OBJECT_PATH, &object);
    dbus_message_iter_close_container(into, &pair);
}

void appendString(DBusMessageIter* into, const char* value) {
    dbus_message_iter_append_basic(into, DBUS_TYPE_STRING, &value);
}

// The type is the signature of one element, without the leading "a". While the array is open, fill
// must write to the inner iterator; the outer one is usable again only after the close.
template <class Fill> void appendArray(DBusMessageIter* into, const char* type, Fill&& fill) {
    DBusMessageIter array;
    dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, type, &array);
    fill(&array);
    dbus_message_iter_close_container(into, &array);
}

// Works like appendArray, except that a variant holds exactly one value, so fill must append once
// and in the given type.
template <class Fill> void appendVariant(DBusMessageIter* into, const char* type, Fill&& fill) {
    DBusMessageIter variant;
    dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, type, &variant);
    fill(&variant);
    dbus_message_iter_close_container(into, &variant);
}

// The first argument may be null, as a method call need not name an interface.
bool is(const char* a, const char* b) {
    return a && std::strcmp(a, b) == 0;
}

// Answers what libatspi asks of an application; false for anything else.
bool answer(DBusMessage* call, DBusMessageIter* out) {
    // D-Bus requires a path on every method call, and onMessage lets nothing else through, so the
    // string is not built from null.
    const std::string path = dbus_message_get_path(call);
    const char* member = dbus_message_get_member(call);
    const bool isField = path == fieldPath;
    // Only property reads are told apart by interface as well; the branches further down go by the
    // member name alone.
    if (is(dbus_message_get_interface(call), "org.freedesktop.DBus.Properties") &&
        is(member, "Get")) {
        const char* interface = nullptr;
        const char* property = nullptr;
        // The strings belong to the message and are not freed here. The interface has to be read
        // to reach the property, but only the property decides the answer.
        if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                   &property, DBUS_TYPE_INVALID))
            return false;
        if (is(property, "ChildCount")) {
            const dbus_int32_t count = static_cast<dbus_int32_t>(childrenOf(path).size());
            appendVariant(out, "i", [&](DBusMessageIter* v) {
                dbus_message_iter_append_basic(v, DBUS_TYPE_INT32, &count);
            });
        } else if (is(property, "Parent")) {
            appendVariant(out, "(so)",
                          [&](DBusMessageIter* v) { appendReference(v, parentOf(path)); });
        } else if (is(property, "Name") || is(property, "Description")) {
            appendVariant(out, "s", [&](DBusMessageIter* v) { appendString(v, ""); });
        } else {
            return false;
        }
    } else if (is(member, "GetChildAtIndex")) {
        dbus_int32_t index = 0;
        if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID))
            return false;
        const auto children = childrenOf(path);
        // An index out of range, such as 400 on the panel, gets the null reference as an ordinary
        // answer and not an error.
        appendReference(out, index >= 0 && index < static_cast<int>(children.size())
                                 ? children[index]
                                 : std::string("/org/a11y/atspi/null"));
    } else if (is(member, "GetChildren")) {
        appendArray(out, "(so)", [&](DBusMessageIter* array) {
            for (const auto& child : childrenOf(path))
                appendReference(array, child);
        });
    } else if (is(member, "GetState")) {
        // Tells the main thread that a search has reached the field. It is set before the reply
        // goes out, so the asker may not have the answer yet.
        if (isField)
            fieldAsked = true;
        // Each state is one bit at the position of its enum value; the 64-bit one keeps the shift
        // valid for positions above 31.
        uint64_t states = (1ull << ATSPI_STATE_SHOWING) | (1ull << ATSPI_STATE_VISIBLE) |
                          (1ull << ATSPI_STATE_ENABLED);
        if (path == windowPath)
            states |= 1ull << ATSPI_STATE_ACTIVE;
        if (isField)
            states |= (1ull << ATSPI_STATE_FOCUSED) | (1ull << ATSPI_STATE_FOCUSABLE) |
                      (1ull << ATSPI_STATE_EDITABLE);
        // AT-SPI carries the set as two 32-bit words, the low one first.
        appendArray(out, "u", [&](DBusMessageIter* array) {
            const dbus_uint32_t low = static_cast<dbus_uint32_t>(states);
            const dbus_uint32_t high = static_cast<dbus_uint32_t>(states >> 32);
            dbus_message_iter_append_basic(array, DBUS_TYPE_UINT32, &low);
            dbus_message_iter_append_basic(array, DBUS_TYPE_UINT32, &high);
        });
    } else if (is(member, "GetInterfaces")) {
        appendArray(out, "s", [&](DBusMessageIter* array) {
            appendString(array, "org.a11y.atspi.Accessible");
            if (path == rootPath)
                appendString(array, "org.a11y.atspi.Application");
            if (isField)
                appendString(array, "org.a11y.atspi.Text");
        });
    } else if (is(member, "GetRole")) {
        const dbus_uint32_t role = path == rootPath     ? ATSPI_ROLE_APPLICATION
                                   : path == windowPath ? ATSPI_ROLE_FRAME
                                   : isField            ? ATSPI_ROLE_TEXT
                                                        : ATSPI_ROLE_PANEL;
        dbus_message_iter_append_basic(out, DBUS_TYPE_UINT32, &role);
    } else if (is(member, "GetAttributes")) {
        appendArray(out, "{ss}", [](DBusMessageIter*) {});
    } else if (is(member, "GetApplicationBusAddress")) {
        appendString(out, ""); // no connection of its own: over the bus
    } else if (is(member, "GetItems")) {
        // Even an empty array must declare its full element type, or the reply's signature would
        // not match what the caller expects.
        appendArray(out, "((so)(so)(so)iiassusau)", [](DBusMessageIter*) {});
    } else {
        return false;
    }
    return true;
}

DBusHandlerResult onMessage(DBusConnection* connection, DBusMessage* call, void*) {
    // Signals and replies are left to libdbus, which needs the reply to Embed for its pending
    // call. They are neither counted nor delayed.
    if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // Counted on arrival, before the delay, so a call whose caller stops waiting still counts.
    ++calls;
    // Sleeping on the only serving thread makes the answers strictly serial: ten queued calls take
    // at least 20 ms together.
    std::this_thread::sleep_for(answerDelay);
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter out;
    dbus_message_iter_init_append(reply, &out);
    if (!answer(call, &out)) {
        // The prepared reply is dropped for an error, so the caller gets an answer at once and
        // does not wait for its timeout.
        dbus_message_unref(reply);
        reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "not played");
    }
    dbus_connection_send(connection, reply, nullptr);
    // Sending queues the message with a reference of its own; this releases ours.
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

// Asks the session bus where the separate accessibility bus listens. Returns an empty string when
// the bus, the call or the reply fails.
std::string accessibilityBusAddress() {
    DBusError error;
    dbus_error_init(&error);
    // A private connection, because libdbus forbids closing a shared one and this one is closed
    // below.
    DBusConnection* session = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!session)
        return {};
    DBusMessage* call =
        dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(session, call, 5000, &error);
    dbus_message_unref(call);
    const char* address = nullptr;
    std::string result;
    // The address points into the reply, so it is copied before the reply is released.
    if (reply &&
        dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID))
        result = address;
    if (reply)
        dbus_message_unref(reply);
    dbus_error_free(&error);
    dbus_connection_close(session);
    dbus_connection_unref(session);
    return result;
}

// The application's own connection, served on its own thread.
DBusConnection* startApplication() {
    const std::string address = accessibilityBusAddress();
    if (address.empty())
        return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    // A connection opened by address is not yet known to the bus; registering it is what assigns
    // the unique name read below.
    if (!bus || !dbus_bus_register(bus, &error)) {
        dbus_error_free(&error);
        return nullptr;
    }
    ownName = dbus_bus_get_unique_name(bus);
    static DBusObjectPathVTable table{};
    table.message_function = &onMessage;
    // A fallback on "/" receives the calls for every path below it, so the 403 objects need no
    // registration each. It is in place before Embed, since the registry may call back as soon as
    // it learns of the root.
    dbus_connection_register_fallback(bus, "/", &table, nullptr);
    DBusMessage* embed = dbus_message_new_method_call("org.a11y.atspi.Registry", rootPath,
                                                      "org.a11y.atspi.Socket", "Embed");
    DBusMessageIter in;
    dbus_message_iter_init_append(embed, &in);
    appendReference(&in, rootPath);
    DBusPendingCall* pending = nullptr;
    dbus_connection_send_with_reply(bus, embed, &pending, 10000);
    dbus_message_unref(embed);
    if (!pending)
        return nullptr;
    // The callback is set before the serving thread starts. The reply can only be dispatched by
    // that thread, so it cannot arrive before there is someone to notice it.
    dbus_pending_call_set_notify(
        pending,
        [](DBusPendingCall* done, void*) {
            embedded = true;
            dbus_pending_call_unref(done);
        },
        nullptr, nullptr);
    std::thread([bus] {
        // Blocks without a timeout and ends only when the connection is lost; the detached thread
        // otherwise runs as long as the process.
        while (dbus_connection_read_write_dispatch(bus, -1)) {
        }
    }).detach();
    return bus;
}

bool waitFor(const std::atomic<bool>& flag, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!flag && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reads the flag once more, so one set right at the deadline still counts.
    return flag;
}

} // namespace

int main() {
    // Comes before any other libdbus call, because two threads use the library from here on.
    dbus_threads_init_default();
    // Waiting for the reply to Embed keeps the reader from starting before the registry has
    // answered the application.
    if (!startApplication() || !waitFor(embedded, std::chrono::seconds(10))) {
        std::printf("no accessibility bus\n");
        return 2;
    }
    tavelle::AtspiAccessibility reader(nullptr);
    if (!reader.open()) {
        std::printf("the reader found no accessibility bus\n");
        return 2;
    }
    // Application and reader share this process, so its own id names the application to search.
    const int32_t pid = getpid();
    const auto budget = tavelle::ContextReader::budgetLimit;

    // Taken after open, so that calls caused by connecting are not charged to the read.
    int before = calls;
    const bool foundAtOnce = reader.focusedElement(pid, budget) != nullptr;
    std::printf("read %d %s\n", calls - before, foundAtOnce ? "found" : "none");

    // The search goes on in slices on the main loop until it has been through the panel.
    int widest = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends once the field's state is asked for, or after 60 seconds if the search never gets
    // there.
    while (!fieldAsked && std::chrono::steady_clock::now() < until) {
        before = calls;
        // Does not block; when nothing was ready, the short sleep keeps the loop from spinning.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Keeps the largest count of one iteration: if three let through 3, 9 and 5 calls, 9 is
        // printed.
        widest = std::max(widest, calls - before);
    }
    std::printf("slice %d\n", widest);
    // The slice that asked the field's state looks at its interfaces next.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settled)
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The same budget as the first read, so finding the field now depends on what the slices did
    // in between.
    const bool foundLater = reader.focusedElement(pid, budget) != nullptr;
    std::printf("searched %d %s\n", static_cast<int>(calls), foundLater ? "found" : "none");
    std::fflush(stdout);
    // Skips the destructors of the global strings, which the serving thread may still be reading.
    // It also skips the flushing of stdio, hence the explicit flush before it.
    _exit(0); // the application's thread still serves
}
