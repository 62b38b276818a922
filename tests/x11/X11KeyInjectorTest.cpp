// GoogleTest before Xlib: X.h defines None, which GoogleTest uses as a name.
// clang-format off
#include <gtest/gtest.h>
#include "platform/linux/x11/X11KeyInjector.h"
// clang-format on
#include "tests/app/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <string>
#include <vector>

using namespace tavelle;

namespace {

struct Press {
    uint32_t keycode = 0;
    KeySym keysym = NoSymbol; // what the keycode types at the press's Shift level, read now
};

// The key presses but the modifiers' a focused window received; scratch keycodes keep their mapping
// for a while, so reading it afterwards tells what the window read.
std::vector<Press> pressesIn(Display* dpy, Window window) {
    std::vector<Press> presses;
    XSync(dpy, False);
    XEvent event;
    while (XCheckWindowEvent(dpy, window, KeyPressMask, &event)) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(event.xkey.keycode), 1, &per);
        const int column = (event.xkey.state & ShiftMask) ? 1 : 0;
        const KeySym keysym = per > column ? syms[column] : NoSymbol;
        XFree(syms);
        if (!IsModifierKey(keysym))
            presses.push_back({event.xkey.keycode, keysym});
    }
    return presses;
}

// The injector types through the connection's client pointer, which the server assigns on the
// first request that needs one.
bool assignClientPointer(Display* dpy) {
    int major = 2, minor = 2;
    if (XIQueryVersion(dpy, &major, &minor) != Success)
        return false;
    Window root = None, child = None;
    int x = 0, y = 0;
    unsigned int mask = 0;
    return XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &x, &y, &mask);
}

// A mapped window with the input focus that records its key presses.
Window focusedWindow(Display* dpy) {
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(dpy, window, KeyPressMask);
    XMapWindow(dpy, window);
    XSync(dpy, False);
    XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
    XSync(dpy, False);
    return window;
}

bool isEmpty(Display* dpy, uint32_t keycode) {
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(keycode), 1, &per);
    bool empty = true;
    for (int i = 0; i < per; ++i)
        empty = empty && syms[i] == NoSymbol;
    XFree(syms);
    return empty;
}

} // namespace

// A display of its own whose connection has a client pointer to type through.
class X11KeyInjectorOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.display())
            GTEST_SKIP() << "no Xvfb";
        dpy = XOpenDisplay(server.display()->c_str());
        ASSERT_NE(dpy, nullptr);
        ASSERT_TRUE(assignClientPointer(dpy));
    }
    void TearDown() override {
        if (dpy)
            XCloseDisplay(dpy);
    }

    tavelle::testing::XvfbServer server;
    Display* dpy = nullptr;
};

// An autotype tool maps a capital onto an empty keycode for one press and empties it again at
// once. Pressed while a quote key was held, the press is posted again after Tavelle's
// characters, when the keycode types nothing any more: it goes out on a scratch keycode that
// types what it typed, under the user's Shift, and is let go there.
TEST_F(X11KeyInjectorOnXvfb, AKeyWhoseKeycodeWasEmptiedSinceItsPressTypesWhatItTyped) {
    X11KeyInjector injector;
    ASSERT_TRUE(injector.open(dpy));

    const Window window = focusedWindow(dpy);
    uint32_t spare = 0;
    int low = 0, high = 0;
    XDisplayKeycodes(dpy, &low, &high);
    for (int keycode = low; keycode <= high && spare == 0; ++keycode)
        if (!injector.isReserved(keycode) && isEmpty(dpy, keycode))
            spare = static_cast<uint32_t>(keycode);
    ASSERT_NE(spare, 0u) << "no empty keycode left beside Tavelle's";
    const uint32_t shift = XKeysymToKeycode(dpy, XK_Shift_L);
    const uint32_t a = XKeysymToKeycode(dpy, XK_a);

    struct Row {
        const char* what;
        std::vector<X11KeyInjector::Replayed> replay;
        std::vector<KeySym> typed;
    };
    const std::vector<Row> rows = {
        {"the capital, its release taken out with it",
         {{shift, true, 1}, {spare, true, 2, XK_eacute}, {spare, false, 3}, {shift, false, 4}},
         {XK_Eacute}},
        {"the small letter, its release still to come", {{spare, true, 5, XK_eacute}}, {XK_eacute}},
        {"a key of the keymap goes out as it is", {{a, true, 6}, {a, false, 7}}, {XK_a}},
    };
    for (const Row& row : rows) {
        {
            auto lock = injector.hold();
            injector.post(dpy, {}, row.replay);
        }
        const std::vector<Press> presses = pressesIn(dpy, window);
        ASSERT_EQ(presses.size(), row.typed.size()) << row.what;
        for (size_t i = 0; i < presses.size(); ++i) {
            EXPECT_EQ(presses[i].keysym, row.typed[i]) << row.what;
            char down[32] = {};
            XQueryKeymap(dpy, down);
            EXPECT_FALSE(down[presses[i].keycode / 8] & (1 << (presses[i].keycode % 8)))
                << row.what << ": left down";
        }
    }
    injector.close();
}

namespace {

KeySym typedNext(X11KeyInjector& injector, Display* dpy, Window window, const char* character) {
    EXPECT_TRUE(injector.typeCharacter(character));
    EXPECT_TRUE(injector.flush());
    const std::vector<Press> presses = pressesIn(dpy, window);
    return presses.size() == 1 ? presses[0].keysym : NoSymbol;
}

} // namespace

// Tools that map a key for one press take the first empty keycode; where the keymap has few,
// that one stays free of Tavelle's, and a scratch keycode another client has changed meanwhile
// is mapped again before Tavelle types on it.
TEST_F(X11KeyInjectorOnXvfb, SpareKeycodesGiveWayToToolsThatMapKeysForOnePress) {

    // A keymap with twelve empty keycodes, fewer than Tavelle would take.
    int low = 0, high = 0;
    XDisplayKeycodes(dpy, &low, &high);
    std::vector<uint32_t> empty;
    for (int keycode = low; keycode <= high; ++keycode)
        if (isEmpty(dpy, keycode))
            empty.push_back(static_cast<uint32_t>(keycode));
    ASSERT_GT(empty.size(), 12u);
    for (size_t i = 12; i < empty.size(); ++i) {
        KeySym filler = XK_F20;
        XChangeKeyboardMapping(dpy, static_cast<int>(empty[i]), 1, &filler, 1);
    }
    empty.resize(12);
    XSync(dpy, False);

    X11KeyInjector injector;
    ASSERT_TRUE(injector.open(dpy));
    EXPECT_FALSE(injector.isReserved(empty.front())) << "the first empty keycode";
    EXPECT_TRUE(isEmpty(dpy, empty.front()));

    const Window window = focusedWindow(dpy);
    EXPECT_EQ(typedNext(injector, dpy, window, "É"), XK_Eacute);
    // Another client empties the scratch keycode that carries it.
    for (uint32_t keycode : empty) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(keycode), 1, &per);
        if (per > 1 && syms[1] == XK_Eacute) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(dpy, static_cast<int>(keycode), 1, &none, 1);
        }
        XFree(syms);
    }
    XSync(dpy, False);
    EXPECT_EQ(typedNext(injector, dpy, window, "É"), XK_Eacute) << "after another client's change";
    injector.close();
}

// The tap believes what the injector answers: true means the character was queued whole and goes
// out when flushed; false means nothing of it goes out.
TEST_F(X11KeyInjectorOnXvfb, ResultsSayWhatGoesOut) {
    X11KeyInjector injector;
    ASSERT_TRUE(injector.open(dpy));
    const Window window = focusedWindow(dpy);

    struct Row {
        const char* what;
        std::string character;
        bool typed;
        std::vector<KeySym> presses;
    };
    const std::vector<Row> rows = {
        {"a letter of the keymap", "a", true, {XK_a}},
        {"a letter with a combining mark, two keys", "e\u0301", true, {XK_e, 0x1000301}},
        {"a quote on a spare keycode", "\u201C", true, {0x100201C}},
        {"nothing", "", false, {}},
        {"a broken byte", "\xFF", false, {}},
        {"a letter before a broken sequence: not even the letter", "e\xCC", false, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(injector.typeCharacter(row.character), row.typed) << row.what;
        EXPECT_EQ(injector.hasQueued(), row.typed) << row.what;
        EXPECT_TRUE(injector.flush()) << row.what;
        const std::vector<Press> presses = pressesIn(dpy, window);
        std::vector<KeySym> got;
        for (const Press& press : presses)
            got.push_back(press.keysym);
        EXPECT_EQ(got, row.presses) << row.what;
    }

    injector.close();
    EXPECT_FALSE(injector.typeCharacter("a")) << "closed";
    EXPECT_FALSE(injector.pressBackspace()) << "closed";
    EXPECT_FALSE(injector.pressKeysym(XK_dead_acute)) << "closed";
    EXPECT_FALSE(injector.hasQueued()) << "closed";
}
