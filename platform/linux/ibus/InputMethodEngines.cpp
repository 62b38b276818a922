/*
 * Translates between keyboard layouts and engine names, and decides which engine name to choose
 * again or to remember. Both decisions accept a name only when layoutOf can parse it and the
 * served list holds exactly that name. Results depend on the arguments alone; no state is kept
 * between calls.
 */
#include "platform/linux/ibus/InputMethodEngines.h"

#include <algorithm>

namespace tavelle {

namespace {
bool isLayoutWord(std::string_view word) {
    return !word.empty() && word.size() <= 32 && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool isServed(std::string_view name, const std::vector<std::string>& served) {
    return InputMethodEngines::layoutOf(name) &&
           std::find(served.begin(), served.end(), name) != served.end();
}
} // namespace

std::optional<LayoutName> InputMethodEngines::layoutOf(std::string_view engineName) {
    if (!engineName.starts_with(prefix))
        return std::nullopt;
    std::string_view rest = engineName.substr(prefix.size());
    const size_t colon = rest.find(':');
    // Without a colon, substr runs to the end: "tavelle:de" gives layout "de" and an empty
    // variant, while "tavelle:us:intl" splits into "us" and "intl".
    LayoutName name{std::string(rest.substr(0, colon)), ""};
    if (colon != std::string_view::npos)
        name.variant = std::string(rest.substr(colon + 1));
    // "tavelle:us:" is refused, since a colon must be followed by a variant. A second colon stays
    // inside the variant and fails there, as isLayoutWord does not admit it.
    if (!isLayoutWord(name.layout) ||
        (colon != std::string_view::npos && !isLayoutWord(name.variant)))
        return std::nullopt;
    return name;
}

std::string InputMethodEngines::nameOf(const LayoutName& layout) {
    std::string name = std::string(prefix) + layout.layout;
    if (!layout.variant.empty())
        name += ":" + layout.variant;
    return name;
}

std::optional<std::string> InputMethodEngines::toChooseAgain(
    std::string_view daemonEngine, std::optional<std::string_view> sessionSource,
    std::string_view remembered, const std::vector<std::string>& served) {
    if (isServed(daemonEngine, served))
        return std::string(daemonEngine);
    // The daemon's choice of another engine is the user's latest.
    if (!daemonEngine.empty() && !daemonEngine.starts_with(prefix))
        return std::nullopt;
    // The desktop's own list of sources is what it shows the user as chosen.
    const std::string_view name = sessionSource ? *sessionSource : remembered;
    // A session source that is present but empty ends in nullopt here; the remembered name is not
    // tried as a further fallback.
    if (isServed(name, served))
        return std::string(name);
    return std::nullopt;
}

std::optional<std::string> InputMethodEngines::toRemember(std::string_view chosen,
                                                          const std::vector<std::string>& served) {
    if (chosen.empty())
        return std::nullopt;
    return isServed(chosen, served) ? std::string(chosen) : std::string();
}

} // namespace tavelle
