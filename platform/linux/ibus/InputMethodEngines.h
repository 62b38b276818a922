#pragma once

#include "typing/KeyboardLayout.h"

#include <optional>
#include <string>
#include <string_view>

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
};

} // namespace tavelle
