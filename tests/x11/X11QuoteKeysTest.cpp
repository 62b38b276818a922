#include "platform/linux/x11/X11QuoteKeys.h"

#include "platform/linux/keyboard/XkbKeymaps.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace tavelle;

namespace {

// X core modifier bits (X11/X.h is not included: its None clashes with GoogleTest).
constexpr uint32_t ShiftMask = 1u << 0, LockMask = 1u << 1, ControlMask = 1u << 2,
                   Mod1Mask = 1u << 3, Mod2Mask = 1u << 4, Mod4Mask = 1u << 6, Mod5Mask = 1u << 7;

struct Expected {
    std::string layout;
    std::string variant;
    uint32_t keycode;
    uint32_t modifiers;
    bool isDeadKey;
};

bool grabs(const std::vector<X11QuoteKeys::Grab>& found, uint32_t keycode, uint32_t modifiers,
           bool isDeadKey) {
    // An X key grab fires only on its exact modifier state, so a lock combination has to be found
    // as a grab of its own: LockMask | Mod2Mask is looked up as 2 + 16 = 18, and an entry with 0
    // does not stand in for it.
    return std::find(found.begin(), found.end(),
                     X11QuoteKeys::Grab{keycode, modifiers, isDeadKey}) != found.end();
}

} // namespace

TEST(X11QuoteKeys, GrabsTheKeysThatTypeAStraightQuote) {
    const Expected cases[] = {
        {"us", "", 48, 0, false},                   // '
        {"us", "", 48, ShiftMask, false},           // "
        {"us", "", 48, LockMask | Mod2Mask, false}, // Caps Lock and NumLock change nothing
        {"de", "", 11, ShiftMask, false},           // Shift+2 is "
        {"de", "", 51, ShiftMask, false},           // Shift+# is '
        {"us", "intl", 48, 0, true},                // dead acute: ' with Space
        {"us", "intl", 48, ShiftMask, true},        // dead diaeresis: " with Space
        {"us", "intl", 48, Mod5Mask, false},        // AltGr+' is the plain '
    };
    const auto compose = XkbKeymaps::composeTable("en_US.UTF-8");
    ASSERT_NE(compose, nullptr);
    for (const Expected& c : cases) {
        const auto keymap = XkbKeymaps::fromNames(c.layout, c.variant);
        ASSERT_NE(keymap, nullptr) << c.layout;
        const auto found = X11QuoteKeys::find(keymap.get(), compose.get());
        // Only the row's own grab is asked for; further grabs from the same keymap do not fail the
        // row.
        EXPECT_TRUE(grabs(found, c.keycode, c.modifiers, c.isDeadKey))
            << c.layout << "(" << c.variant << ") keycode " << c.keycode << " modifiers "
            << c.modifiers;
    }
}

TEST(X11QuoteKeys, LeavesShortcutsAndOtherKeysAlone) {
    const auto keymap = XkbKeymaps::fromNames("us");
    const auto found = X11QuoteKeys::find(keymap.get(), nullptr);
    for (const auto& grab : found) {
        EXPECT_EQ(grab.keycode, 48u);
        // The three masks make 4 + 8 + 64 = 76. Shift and the locks stay outside it, since quotes
        // are typed with them.
        EXPECT_EQ(grab.modifiers & (ControlMask | Mod1Mask | Mod4Mask), 0u);
    }
    // Without this an empty result would pass, as the loop above would check nothing.
    EXPECT_FALSE(found.empty());
}

TEST(X11QuoteKeys, SkipsKeycodesItIsTold) {
    const auto keymap = XkbKeymaps::fromNames("us");
    // The predicate answers true for a keycode to leave out. In this layout 48 is the one keycode
    // that yields grabs, so nothing remains.
    const auto found =
        X11QuoteKeys::find(keymap.get(), nullptr, [](uint32_t keycode) { return keycode == 48; });
    EXPECT_TRUE(found.empty());
}

TEST(X11QuoteKeys, DeadKeysThatMakeNoQuoteAreNotGrabbed) {
    const auto compose = XkbKeymaps::composeTable("en_US.UTF-8");
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(X11QuoteKeys::deadKeyMakesQuote(0xfe51 /* dead_acute */, compose.get()));
    EXPECT_TRUE(X11QuoteKeys::deadKeyMakesQuote(0xfe57 /* dead_diaeresis */, compose.get()));
    EXPECT_FALSE(X11QuoteKeys::deadKeyMakesQuote(0xfe50 /* dead_grave */, compose.get()));
    EXPECT_FALSE(X11QuoteKeys::deadKeyMakesQuote('a', compose.get()));
    // The same keysym passes with a table above: without one, no dead key counts as making a
    // quote.
    EXPECT_FALSE(X11QuoteKeys::deadKeyMakesQuote(0xfe51, nullptr));
}

TEST(X11QuoteKeys, BackspaceIsHeldWithTheSameModifiersAsAQuote) {
    for (const char* layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        const auto keymap = XkbKeymaps::fromNames(layout);
        const auto found = X11QuoteKeys::findBackspace(keymap.get());
        EXPECT_TRUE(grabs(found, 22, 0, false));
        EXPECT_TRUE(grabs(found, 22, ShiftMask, false));
        EXPECT_TRUE(grabs(found, 22, LockMask | Mod2Mask, false));
        for (const auto& grab : found) {
            EXPECT_EQ(grab.keycode, 22u);
            EXPECT_EQ(grab.modifiers & (ControlMask | Mod1Mask | Mod4Mask), 0u);
        }
        EXPECT_TRUE(
            X11QuoteKeys::findBackspace(keymap.get(), [](uint32_t k) { return k == 22; }).empty());
    }
}
