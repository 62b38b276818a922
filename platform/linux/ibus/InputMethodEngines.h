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
    // daemon kept the choice but lost the engine, or the daemon itself started again):
    // - the daemon's global engine if it is one of `served`; none if it is another's engine;
    // - where the daemon names none (or an engine of ours no longer served), the desktop's
    //   current input source if the desktop keeps a list of them (GNOME: its "ibus" source id,
    //   empty for another kind of source; nullopt where there is no such list);
    // - else the engine remembered from the user's last choice.
    // Only an engine of `served` is ever chosen.
    static std::optional<std::string> toChooseAgain(std::string_view daemonEngine,
                                                    std::optional<std::string_view> sessionSource,
                                                    std::string_view remembered,
                                                    const std::vector<std::string>& served);
    // What to remember once the daemon's global engine became `chosen`: the engine itself when
    // it is one of `served`, an empty name (forget) when the user chose another's engine, and
    // nullopt (keep what is remembered) for no name at all.
    static std::optional<std::string> toRemember(std::string_view chosen,
                                                 const std::vector<std::string>& served);
};

} // namespace tavelle
