#include "typing/DeadKeys.h"

#include "platform/fake/FakeKeyboard.h"
#include "platform/linux/keyboard/XkbKeymaps.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

using namespace tavelle;

namespace {

struct Layout {
    explicit Layout(const char* name, const char* variant = "")
        : keymap(XkbKeymaps::fromNames(name, variant)), keyboard(keymap),
          deadKeys(
              [this] {
                  // The callback captures this, so a Layout must stay where it was built. The
                  // count shows whether translate needed the keymap.
                  ++keymapCalls;
                  return keymap;
              },
              XkbKeymaps::composeTable("en_US.UTF-8")) {}

    // Presses the key of keysym and answers what it effectively types.
    std::string press(uint32_t keysym, uint32_t extra = 0) {
        const KeyEvent event = keyboard.key(keysym, extra);
        EXPECT_NE(event.keycode, 0u) << "no key for " << keysym;
        return deadKeys.translate(event.keycode, event.modifiers, event.layout, event.text);
    }

    std::shared_ptr<xkb_keymap> keymap;
    FakeKeyboard keyboard;
    int keymapCalls = 0;
    DeadKeys deadKeys;
};

} // namespace

TEST(DeadKeys, KeymapsAndComposeTablesCompileWithoutADisplay) {
    for (auto [layout, variant] : {std::pair{"us", ""}, {"de", ""}, {"us", "intl"}})
        EXPECT_NE(XkbKeymaps::fromNames(layout, variant), nullptr) << layout << variant;
    EXPECT_NE(XkbKeymaps::composeTable("en_US.UTF-8"), nullptr);
    EXPECT_EQ(XkbKeymaps::fromNames("no-such-layout"), nullptr);
}

TEST(DeadKeys, AKeyWithTextAndNothingPendingSkipsTheKeymap) {
    Layout us("us");
    EXPECT_EQ(us.deadKeys.translate(48, 0, 0, "'"), "'");
    // Text that came with the event is returned directly, which spares ordinary typing the keymap
    // lookup.
    EXPECT_EQ(us.keymapCalls, 0);
}

TEST(DeadKeys, ComposeOnUsInternational) {
    struct Case {
        uint32_t dead;
        uint32_t next;
        const char* result;
    };
    const Case cases[] = {
        {XKB_KEY_dead_acute, XKB_KEY_space, "'"}, {XKB_KEY_dead_diaeresis, XKB_KEY_space, "\""},
        {XKB_KEY_dead_acute, XKB_KEY_e, "é"},     {XKB_KEY_dead_diaeresis, XKB_KEY_u, "ü"},
        {XKB_KEY_dead_acute, XKB_KEY_E, "É"},
    };
    // One Layout serves all cases, so each sequence must end with nothing pending or it would
    // alter the next.
    Layout intl("us", "intl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(intl.press(c.dead), "");
        EXPECT_TRUE(intl.deadKeys.isPending());
        EXPECT_EQ(intl.press(c.next), c.result);
        EXPECT_FALSE(intl.deadKeys.isPending());
    }
}

TEST(DeadKeys, ShiftAloneKeepsADeadKeyPending) {
    Layout intl("us", "intl");
    EXPECT_EQ(intl.press(XKB_KEY_dead_acute), "");
    // Shift types nothing and must not end the sequence, or a capital such as É could not be
    // composed.
    EXPECT_EQ(intl.press(XKB_KEY_Shift_L), "");
    EXPECT_TRUE(intl.deadKeys.isPending());
    EXPECT_EQ(intl.press(XKB_KEY_E), "É");
}

TEST(DeadKeys, GermanDeadCircumflex) {
    Layout de("de");
    EXPECT_EQ(de.press(XKB_KEY_dead_circumflex), "");
    EXPECT_EQ(de.press(XKB_KEY_e), "ê");
}

TEST(DeadKeys, ResetDropsThePendingKey) {
    Layout intl("us", "intl");
    intl.press(XKB_KEY_dead_acute);
    intl.deadKeys.reset();
    EXPECT_FALSE(intl.deadKeys.isPending());
    EXPECT_EQ(intl.press(XKB_KEY_e), "e");
}

TEST(DeadKeys, WithoutKeymapOrComposeEveryKeyTypesItself) {
    DeadKeys none([] { return std::shared_ptr<xkb_keymap>(); },
                  XkbKeymaps::composeTable("en_US.UTF-8"));
    // Without a keymap, the text passed in comes back unchanged, even when it is empty.
    EXPECT_EQ(none.translate(48, 0, 0, ""), "");
    EXPECT_EQ(none.translate(26, 0, 0, "e"), "e");
    EXPECT_FALSE(none.isPending());

    DeadKeys noCompose([] { return XkbKeymaps::fromNames("us", "intl"); }, nullptr);
    EXPECT_EQ(noCompose.translate(48, 0, 0, ""), "");
    // Without a compose table no later key could complete the sequence, so none is started.
    EXPECT_FALSE(noCompose.isPending());
}

TEST(DeadKeys, ModifiersBecomeTheKeymapsModifierMask) {
    const auto keymap = XkbKeymaps::fromNames("de");
    // The name must exist in the keymap: for an unknown one xkb returns XKB_MOD_INVALID, which is
    // no usable shift count.
    auto bit = [&](const char* name) { return 1u << xkb_keymap_mod_get_index(keymap.get(), name); };
    EXPECT_EQ(DeadKeys::modifierMask(keymap.get(), Modifier::shift | Modifier::capsLock),
              bit(XKB_MOD_NAME_SHIFT) | bit(XKB_MOD_NAME_CAPS));
    EXPECT_EQ(DeadKeys::modifierMask(keymap.get(), Modifier::altGr), bit("Mod5"));
    EXPECT_EQ(DeadKeys::modifierMask(nullptr, Modifier::shift), 0u);

    // AltGr reaches the third level: @ on the Q key of the German layout.
    Layout de("de");
    const KeyEvent q = de.keyboard.key(XKB_KEY_q);
    // The empty text makes DeadKeys work out the character from keycode and modifiers; a text
    // passed in would be returned as it is.
    EXPECT_EQ(de.deadKeys.translate(q.keycode, Modifier::altGr, 0, ""), "@");
}
