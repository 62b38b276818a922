// GoogleTest before Xlib: X.h defines None, which GoogleTest uses as a name.
// clang-format off
#include <gtest/gtest.h>
#include "platform/linux/x11/X11KeyboardLayout.h"
// clang-format on
#include "tests/app/XvfbServer.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace tavelle;

// The keymap is read again while the keys are still being answered: the server's modifiers are
// those of keys pressed after the ones the layout is at, which must not change what those type.
TEST(X11KeyboardLayout, AKeymapReadAgainKeepsTheModifiersOfTheKeysReadSoFar) {
    tavelle::testing::XvfbServer server;
    if (!server.display())
        GTEST_SKIP() << "no Xvfb";
    Display* dpy = XOpenDisplay(server.display()->c_str());
    ASSERT_NE(dpy, nullptr);
    X11KeyboardLayout layout;
    ASSERT_TRUE(layout.open(dpy));
    const uint32_t h = XKeysymToKeycode(dpy, XK_h), shift = XKeysymToKeycode(dpy, XK_Shift_L);

    // The user is already holding Shift for a later key when the keymap is read again.
    XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XSync(dpy, False);
    layout.refresh();
    EXPECT_EQ(layout.press(h).text, "h") << "a key typed before that Shift";
    layout.release(h);
    layout.press(shift);
    EXPECT_EQ(layout.press(h).text, "H");
    layout.release(h);

    // Read again while Shift is held in the keys read so far: it stays held until released.
    XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    XSync(dpy, False);
    layout.refresh();
    EXPECT_EQ(layout.press(h).text, "H");
    layout.release(h);
    layout.release(shift);
    EXPECT_EQ(layout.press(h).text, "h");
    layout.close();
    XCloseDisplay(dpy);
}
