// GoogleTest before Xlib: X.h defines None, which GoogleTest uses as a name.
// clang-format off
#include <gtest/gtest.h>
#include "platform/linux/x11/X11ErrorTrap.h"
// clang-format on
#include "tests/app/XvfbServer.h"

#include <X11/Xproto.h>

using namespace tavelle;

namespace {

// Each object is a separate X client, which is what lets a grab by one conflict with a grab by the
// other. dpy is null when the display cannot be opened, so the tests assert it before the first
// request.
struct Connection {
    explicit Connection(const std::string& display) : dpy(XOpenDisplay(display.c_str())) {}
    ~Connection() {
        if (dpy)
            XCloseDisplay(dpy);
    }
    Display* dpy;
};

// The first connection grabs someKey, so asking for it again fails; nobody holds otherKey, so the
// same request succeeds.
constexpr int someKey = 38, otherKey = 39;

} // namespace

TEST(X11ErrorTrap, CatchesTheErrorsOfItsOwnConnectionsRequestsAndNoOthers) {
    tavelle::testing::XvfbServer server;
    if (!server.display())
        GTEST_SKIP() << "no Xvfb";
    Connection holder(*server.display()), we(*server.display());
    ASSERT_TRUE(holder.dpy && we.dpy);
    const Window root = DefaultRootWindow(we.dpy);
    XGrabKey(holder.dpy, someKey, 0, root, False, GrabModeAsync, GrabModeAsync);
    // The server keeps no order between requests of two connections. This round trip makes sure
    // the first grab is in place before the second client asks for the key.
    XSync(holder.dpy, False);

    {
        X11ErrorTrap trap(we.dpy);
        XGrabKey(we.dpy, someKey, 0, root, False, GrabModeAsync, GrabModeSync);
        // XGrabKey has no reply and nothing syncs in between, so the test counts on check() to
        // bring the error back.
        EXPECT_EQ(trap.check(), BadAccess) << "another client's grab of the same key";
        EXPECT_EQ(trap.failedRequest(), X_GrabKey);
    }
    {
        X11ErrorTrap trap(we.dpy);
        XGrabKey(we.dpy, otherKey, 0, root, False, GrabModeAsync, GrabModeSync);
        EXPECT_EQ(trap.check(), Success) << "a free key";
    }
    {
        // Requests sent before the trap was set are not its business.
        XSelectInput(we.dpy, 0x3fffff0, KeyPressMask); // no such window
        X11ErrorTrap outer(we.dpy);
        {
            // The inner trap is the newest but watches the other connection, so the error has to
            // be matched by connection and not by nesting.
            X11ErrorTrap inner(holder.dpy);
            XSelectInput(we.dpy, 0x3fffff1, KeyPressMask);
            // Forces the error to arrive while both traps are set; without it, the Success below
            // would prove nothing.
            XSync(we.dpy, False);
            EXPECT_EQ(inner.check(), Success) << "an error of another connection";
        }
        EXPECT_EQ(outer.check(), BadWindow) << "the outer trap of the failing connection";
    }
}

TEST(X11ErrorTrap, AnErrorNoTrapExpectsIsReportedAndTheProgramGoesOn) {
    tavelle::testing::XvfbServer server;
    if (!server.display())
        GTEST_SKIP() << "no Xvfb";
    Connection we(*server.display());
    ASSERT_TRUE(we.dpy);
    { X11ErrorTrap installs(we.dpy); }
    ::testing::internal::CaptureStderr();
    XSelectInput(we.dpy, 0x3fffff2, KeyPressMask);
    XSync(we.dpy, False); // Xlib's own handler would end the program here
    // Read only after the sync, since the error is reported when it arrives and not when the
    // request is made.
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("X error not caught"), std::string::npos) << reported;
}
