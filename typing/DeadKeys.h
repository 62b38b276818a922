#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace tavelle {

// Repeats the dead-key composition the receiving application does, so that the key tap sees
// the text a press really produces: on us(intl) the apostrophe key types nothing, and the
// following Space yields the straight quote. Uses the current keymap and the user's Compose
// table; without either, every key yields its own text.
class DeadKeys {
public:
    using KeymapProvider = std::function<std::shared_ptr<xkb_keymap>()>;

    DeadKeys(KeymapProvider keymap, std::shared_ptr<xkb_compose_table> compose);
    DeadKeys(DeadKeys&&) noexcept;
    DeadKeys& operator=(DeadKeys&&) noexcept;
    ~DeadKeys();

    // The text this press effectively produces: `typed` when no dead key is involved, the
    // composed text when one is completed, empty when the press starts or continues one.
    std::string translate(uint32_t keycode, uint32_t modifiers, uint32_t layout,
                          std::string_view typed);
    // The same for a press whose keysym is known already (an input method is told it by the
    // client): the keycode may be one the keymap does not put that keysym on.
    std::string translateKeysym(uint32_t keysym, std::string_view typed);
    // A dead key (or Compose sequence) is waiting for its next key.
    bool isPending() const { return pending_; }
    void reset();

    // The xkb modifier mask for Modifier bits on this keymap.
    static uint32_t modifierMask(xkb_keymap* keymap, uint32_t modifiers);

private:
    xkb_state* stateFor(const std::shared_ptr<xkb_keymap>& keymap);
    // Feeds the keysym to the Compose state; ownText is the press's text on its own.
    std::string feed(uint32_t keysym, const std::function<std::string()>& ownText);

    KeymapProvider keymap_;
    std::shared_ptr<xkb_compose_table> compose_;
    std::unique_ptr<xkb_compose_state, void (*)(xkb_compose_state*)> composeState_;
    std::shared_ptr<xkb_keymap> stateKeymap_;
    std::unique_ptr<xkb_state, void (*)(xkb_state*)> state_;
    bool pending_ = false;
};

} // namespace tavelle
