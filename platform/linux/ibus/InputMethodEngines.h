#pragma once

#include "typing/KeyboardLayout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle {

// The engines Tavelle offers, one per keyboard layout: "tavelle:de", "tavelle:us:intl". The
// desktop applies an engine's layout when the user picks it, so the engine knows the keymap
// the keys come from; the same list makes the installed component file.
struct InputMethodEngines {
    // The bus name the engines are served under.
    static constexpr std::string_view componentName = "org.tavelle.Tavelle.InputMethod";
    static constexpr std::string_view prefix = "tavelle:";

    // The layout an engine name stands for; nullopt for a name that is not one of ours.
    static std::optional<LayoutName> layoutOf(std::string_view engineName);
    static std::string nameOf(const LayoutName& layout);
    // The engine to choose again once Tavelle serves its engines anew (it was stopped, the
    // daemon kept the choice but lost the engine): the daemon's global engine if it is one of
    // `served`; where the daemon names none, the session's current input source (GNOME's
    // "ibus" source id) if it is.
    static std::optional<std::string> toChooseAgain(std::string_view daemonEngine,
                                                    std::string_view sessionSource,
                                                    const std::vector<std::string>& served);
};

} // namespace tavelle
