/*
 * Runs the X11 services against a private Xvfb server, with a fake session that writes the window
 * properties a real desktop would. The session and the service under test hold separate
 * connections, so what one sets reaches the other only through the server. The running apps are
 * read on request, while the active app arrives through a callback, which needs the Qt event loop
 * to turn after a change. Process IDs on the windows lead to apps through the fake lookup table
 * filled in SetUp.
 */
#include "app/state/AppIdentity.h"
#include "platform/fake/FakeAppLookup.h"
#include "platform/linux/session/DesktopAppDirectory.h"
#include "platform/linux/session/X11ActiveAppObserver.h"
#include "tests/app/XvfbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace tavelle {
namespace {

// Plays the window manager and the clients on a private display: creates windows and
// publishes the EWMH root properties the services read.
class FakeSession {
public:
    explicit FakeSession(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~FakeSession() { xcb_disconnect(connection_); }

    // The 0 asks the server to create the atom if it does not exist yet, which a fresh server
    // without a window manager needs. The reply is allocated by xcb and has to be freed here.
    xcb_atom_t atom(const char* name) {
        auto reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }
    // The window is never mapped: the tests need its properties, not its picture. Properties that
    // are not asked for stay absent, so a window without a type can be told from one marked as
    // normal.
    xcb_window_t window(std::optional<uint32_t> pid, const char* type = nullptr,
                        bool skipTaskbar = false) {
        const xcb_window_t id = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid)
            set(id, "_NET_WM_PID", XCB_ATOM_CARDINAL, {*pid});
        if (type)
            set(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom(type)});
        if (skipTaskbar)
            set(id, "_NET_WM_STATE", XCB_ATOM_ATOM, {atom("_NET_WM_STATE_SKIP_TASKBAR")});
        return id;
    }
    // Format 32 matches the uint32_t values, and the length counts values, not bytes. Replace mode
    // drops the earlier content. The sync at the end makes sure the server holds the property
    // before another connection looks for it.
    void set(xcb_window_t window, const char* property, xcb_atom_t type,
             std::vector<uint32_t> values) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                            uint32_t(values.size()), values.data());
        xcb_aux_sync();
    }
    void clients(std::vector<uint32_t> windows) {
        set(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, std::move(windows));
    }
    // What a window manager announces about itself.
    void announceWindowManager() {
        const xcb_window_t check = window(std::nullopt);
        set(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        set(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    }
    void activate(xcb_window_t window) {
        set(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {window});
    }

private:
    // The server handles the requests of one connection in order, so once this reply is here, the
    // earlier ones have been carried out. The answer itself is of no interest.
    void xcb_aux_sync() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

struct X11Services : ::testing::Test {
    // Members are destroyed in reverse order, so the session disconnects before the server goes
    // away.
    testing::XvfbServer server;
    FakeAppLookup apps;
    std::unique_ptr<FakeSession> session;

    void SetUp() override {
        // Skipping in SetUp also skips the test body, so the tests can use the session and the
        // display name without checking them.
        if (!server.display())
            GTEST_SKIP() << "Xvfb could not be started";
        session = std::make_unique<FakeSession>(*server.display());
        apps.apps[1001] = {"org.gnome.TextEditor", "Text Editor"};
        apps.apps[1002] = {"org.example.Mail", "Mail"};
        apps.apps[1003] = {std::nullopt, "pid 1003"};
    }
    std::unique_ptr<X11Windows> connect() { return X11Windows::connect(server.display()->c_str()); }
};

// Returns when the condition holds or the time is up, without saying which; the caller has to
// check the count afterwards.
void processEventsFor(int milliseconds, const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(X11Services, RunningAppsAreTheRegularClientWindows) {
    const auto editor = session->window(1001);
    const auto editorAgain = session->window(1001, "_NET_WM_WINDOW_TYPE_NORMAL");
    const auto mail = session->window(1002);
    const auto dock = session->window(1002, "_NET_WM_WINDOW_TYPE_DOCK");
    const auto hidden = session->window(1002, nullptr, /*skipTaskbar=*/true);
    const auto noApp = session->window(1003);
    const auto ownWindow = session->window(uint32_t(::getpid()));
    // Two editor windows must give one entry. The dock, the window that skips the taskbar, the app
    // without a desktop ID and this process's own window must give none. The editor is listed
    // first here but expected last, so the result does not follow the client list.
    session->clients({editor, dock, hidden, noApp, ownWindow, mail, editorAgain});

    DesktopAppDirectory directory(apps, {}, connect());
    const std::vector<AppEntry> expected{{"org.example.Mail", "Mail"},
                                         {"org.gnome.TextEditor", "Text Editor"}};
    EXPECT_EQ(directory.runningApps(), expected);
}

TEST_F(X11Services, WithoutADisplayNothingRuns) {
    DesktopAppDirectory directory(apps, {}, nullptr);
    EXPECT_TRUE(directory.runningApps().empty());
}

TEST_F(X11Services, ActiveAppIsReportedAtStartAndOnEveryActivation) {
    const auto editor = session->window(1001);
    const auto editorSecond = session->window(1001);
    const auto mail = session->window(1002);
    const auto own = session->window(uint32_t(::getpid()));
    // The active window and the window manager have to be in place before start, which reports the
    // current app at once: the count is checked without any event processing in between.
    session->activate(editor);
    session->announceWindowManager();

    X11ActiveAppObserver observer(apps, connect());
    std::vector<AppInfo> reported;
    observer.start([&](const AppInfo& app) { reported.push_back(app); });
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].desktopID, "org.gnome.TextEditor");

    session->activate(mail);
    // The property holds only the latest window, so each activation is waited for before the next
    // one replaces it.
    processEventsFor(3000, [&] { return reported.size() >= 2; });
    session->activate(editorSecond);
    processEventsFor(3000, [&] { return reported.size() >= 3; });
    // Another window of the application in front is no activation.
    session->activate(editor);
    session->activate(own);
    processEventsFor(3000, [&] { return reported.size() >= 4; });
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[1].desktopID, "org.example.Mail");
    EXPECT_EQ(reported[2].desktopID, "org.gnome.TextEditor");
    EXPECT_EQ(reported[3].desktopID, std::string(tavelleDesktopID));

    // A new start replaces the callback: each activation reaches only the newest one.
    std::vector<AppInfo> second;
    observer.start([&](const AppInfo& app) { second.push_back(app); });
    session->activate(mail);
    // The new start reports the app in front, this process, as the first entry, so mail is the
    // second.
    processEventsFor(3000, [&] { return second.size() >= 2; });
    EXPECT_EQ(reported.size(), 4u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].desktopID, "org.example.Mail");
}

TEST_F(X11Services, WithoutAWindowManagerTheFrontIsNotFollowed) {
    // An active window is set but no window manager has announced itself, so the property is not
    // relied on and even the report at start is left out.
    session->activate(session->window(1001));
    X11ActiveAppObserver observer(apps, connect());
    std::vector<AppInfo> reported;
    observer.start([&](const AppInfo& app) { reported.push_back(app); });
    EXPECT_TRUE(reported.empty());
}

} // namespace
} // namespace tavelle
