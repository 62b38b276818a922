#pragma once

#include "core/Expected.h"
#include "core/QuoteLanguage.h"
#include "typing/KeyboardLayout.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle {

// The languages xkeyboard-config lists for each layout and variant (evdev.xml).
class LayoutLanguages {
public:
    static constexpr const char* defaultPath = "/usr/share/X11/xkb/rules/evdev.xml";

    static Expected<LayoutLanguages> load(const std::string& path = defaultPath);
    static Expected<LayoutLanguages> parse(std::string_view xml);

    // ISO 639 codes of a variant, else of its layout; empty when unknown.
    std::vector<std::string> languages(const LayoutName& name) const;
    // The layout whose description (what a keymap names its groups, e.g. "German (no dead
    // keys)") this is.
    std::optional<LayoutName> describedAs(std::string_view description) const;
    // The first language as a quote language (German or English), else nullopt.
    std::optional<QuoteLanguage> quoteLanguage(const LayoutName& name) const;

private:
    std::map<std::string, std::vector<std::string>> layouts_;  // "de"
    std::map<std::string, std::vector<std::string>> variants_; // "de(nodeadkeys)"
    std::map<std::string, LayoutName> described_;              // "German (no dead keys)"
};

} // namespace tavelle
