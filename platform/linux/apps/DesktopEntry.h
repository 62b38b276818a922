#pragma once

#include "core/Expected.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelle {

// The [Desktop Entry] group of a .desktop file: only the keys the application lookup needs.
// Desktop files are outside input; parsing never fails hard and never runs anything.
struct DesktopEntry {
    static constexpr size_t sizeLimit = 256 * 1024;

    std::string type;
    std::string name;                                  // the unlocalized Name
    std::map<std::string, std::string> localizedNames; // Name[xx_YY] by locale key
    std::string exec;
    std::string tryExec;
    std::vector<std::string> categories;
    bool noDisplay = false;
    bool hidden = false;

    static Expected<DesktopEntry> parse(std::string_view content);
    // The Name for the first locale (e.g. "de_DE.UTF-8") that has one, by the usual fallbacks
    // (lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang), else Name.
    std::string localizedName(const std::vector<std::string>& locales) const;
    // The program an Exec line starts: its first word, unquoted, after any "env VAR=value".
    static std::optional<std::string> program(std::string_view exec);
    // The words an Exec line passes after its program, without field codes (%U, %f, ...).
    static std::vector<std::string> arguments(std::string_view exec);
    // A desktop file id that can safely name a file: no path parts, no control characters.
    static bool isSafeId(std::string_view id);
};

} // namespace tavelle
