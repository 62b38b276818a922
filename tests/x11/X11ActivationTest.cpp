/*
 * Checks how a launcher's startup id is turned into X11 messages: the time read from its ending,
 * the text that ends the launch feedback, and what reaches a window manager. The first two tests
 * are plain string checks. The last one starts an Xvfb server, listens on its root window as a
 * window manager would, and collects what activate sends.
 */
#include "platform/linux/x11/X11Activation.h"

#include "tests/app/XvfbServer.h"

#include <gtest/gtest.h>
#include <string>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

namespace tavelle {
namespace {

// The last "_TIME" counts, so "a_TIME1_TIME22" gives 22, and all that follows it has to be digits
// that fit in 32 bits.
TEST(X11Activation, TheTimeComesFromTheStartupIdsEnding) {
    const struct {
        const char* id;
        std::optional<uint32_t> time;
    } cases[] = {
        {"xfce4-panel-1234-host-tavelle_TIME4711", 4711u},
        {"a_TIME1_TIME22", 22u},
        {"no-time", std::nullopt},
        {"broken_TIME12x", std::nullopt},
        {"empty_TIME", std::nullopt},
        {"far_TIME99999999999", std::nullopt}, // beyond a 32-bit server time
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(X11Activation::timeOf(c.id), c.time) << c.id;
}

TEST(X11Activation, TheRemoveMessageQuotesTheId) {
    // The length of 22 keeps the closing zero byte, which belongs to the message; without it the
    // literal would end before that byte.
    EXPECT_EQ(X11Activation::removeMessage("id_TIME5"),
              std::string("remove: ID=\"id_TIME5\"\0", 22));
    EXPECT_EQ(X11Activation::removeMessage(R"(a"b\c)"),
              std::string("remove: ID=\"a\\\"b\\\\c\"\0", 21));
}

// What a window manager hears: _NET_ACTIVE_WINDOW from an application with the request's time,
// then the end of the launch feedback, in 20-byte pieces.
TEST(X11Activation, TheWindowManagerHearsTheRequestAndTheFeedbackEnds) {
    testing::XvfbServer server;
    if (!server.display())
        GTEST_SKIP() << "no Xvfb";
    Display* wm = XOpenDisplay(server.display()->c_str());
    ASSERT_TRUE(wm);
    const Window root = DefaultRootWindow(wm);
    XSelectInput(wm, root, SubstructureRedirectMask | SubstructureNotifyMask | PropertyChangeMask);
    // The server must know of the selection before activate sends, or the messages would be
    // missed.
    XSync(wm, False);

    const std::string id = "launcher-42-host-tavelle_TIME1234";
    ASSERT_TRUE(X11Activation::activate(0x1234567, id, server.display()->c_str()));
    const Atom active = XInternAtom(wm, "_NET_ACTIVE_WINDOW", False);
    const Atom begin = XInternAtom(wm, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(wm, "_NET_STARTUP_INFO", False);
    bool activated = false;
    std::string startup;
    XSync(wm, False);
    while (XPending(wm)) {
        XEvent event;
        XNextEvent(wm, &event);
        if (event.type != ClientMessage)
            continue;
        const XClientMessageEvent& message = event.xclient;
        if (message.message_type == active) {
            activated = true;
            EXPECT_EQ(message.window, 0x1234567u);
            EXPECT_EQ(message.format, 32);
            EXPECT_EQ(message.data.l[0], 1) << "from an application";
            EXPECT_EQ(message.data.l[1], 1234) << "at the time of the request";
        } else if (message.message_type == begin || message.message_type == more) {
            // Only the first piece may be of the BEGIN type; startup is empty just until then.
            EXPECT_EQ(message.message_type == begin, startup.empty());
            // The 20 bytes carry no terminator of their own, so the length is given.
            startup.append(message.data.b, 20);
        }
    }
    EXPECT_TRUE(activated);
    // Drops the padding after the zero byte. This message has 47 bytes, so it takes three pieces
    // and leaves 13 over.
    EXPECT_EQ(startup.substr(0, startup.find('\0') + 1), X11Activation::removeMessage(id));
    XCloseDisplay(wm);
}

} // namespace
} // namespace tavelle
