/*
 * Reads the main group of a .desktop file and takes Exec lines apart. parse goes through the text
 * line by line and collects the translated names, from which localizedName later picks one by
 * locale. program and arguments need no parsed entry: both split the Exec text they are given with
 * execWords, then return the first word or the ones after it. Lines that make no sense are
 * skipped, so parse fails only on content above the size limit or without the main group.
 */
#include "platform/linux/apps/DesktopEntry.h"

#include "core/Unicode.h"

namespace tavelle {

namespace {

// Dropping \r as well makes files with CRLF line ends parse like others. The result is a view into
// the caller's text, empty when there are only blanks.
std::string_view trim(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The escapes of string values: \s \n \t \r \\.
std::string unescape(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case '\\':
            result += '\\';
            break;
        // An unknown escape keeps its backslash, so \" in an Exec value reaches execWords intact
        // and is resolved there by the quoting rules.
        default:
            result += '\\';
            result += value[i];
            break;
        }
    }
    return unicode::sanitized(result);
}

// A list value: entries separated by ';', the last one optionally terminated.
std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> items;
    size_t start = 0;
    // Empty items are dropped and at most 64 are kept: "A;;B;" gives A and B.
    while (start < value.size() && items.size() < 64) {
        size_t end = value.find(';', start);
        if (end == std::string::npos)
            end = value.size();
        if (end > start)
            items.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Only the exact lower-case word counts; "True" and "1" are false.
bool isTrue(std::string_view value) {
    return value == "true";
}

// The split of a locale name lang_COUNTRY.ENCODING@MODIFIER.
struct LocaleParts {
    std::string lang, country, modifier;
};

// Cuts from the right, so each part is free of the ones after it: de_DE.UTF-8@euro loses "euro" as
// the modifier, then the encoding, and leaves "de" and "DE". Missing parts stay empty.
LocaleParts splitLocale(std::string_view locale) {
    LocaleParts parts;
    const size_t at = locale.find('@');
    if (at != std::string_view::npos) {
        parts.modifier = std::string(locale.substr(at + 1));
        locale = locale.substr(0, at);
    }
    if (const size_t dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    const size_t underscore = locale.find('_');
    parts.lang = std::string(locale.substr(0, underscore));
    if (underscore != std::string_view::npos)
        parts.country = std::string(locale.substr(underscore + 1));
    return parts;
}

} // namespace

Expected<DesktopEntry> DesktopEntry::parse(std::string_view content) {
    if (content.size() > sizeLimit)
        return Expected<DesktopEntry>::failure("desktop entry is too large");
    DesktopEntry entry;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    bool seenType = false, seenName = false, seenExec = false, seenTryExec = false,
         seenCategories = false;
    while (!content.empty()) {
        const size_t end = content.find('\n');
        const std::string_view line = trim(content.substr(0, end));
        // Without a final newline the rest is used up at once, which ends the loop. The line stays
        // valid, as only the view moves and not the text beneath it.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other group header switches collecting off, so the Name and Exec of a [Desktop
            // Action ...] group cannot be mistaken for those of the application.
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        // The first occurrence of a key counts.
        auto setOnce = [&](std::string& field, bool& seen) {
            if (!seen)
                field = unescape(value);
            // Kept apart from the field's text, because an empty first value counts too and must
            // not be replaced by a later one.
            seen = true;
        };
        if (key == "Type") {
            setOnce(entry.type, seenType);
        } else if (key == "Name") {
            setOnce(entry.name, seenName);
        } else if (key.starts_with("Name[") && key.ends_with("]") && key.size() > 6) {
            // "Name[" and "]" take six characters, so Name[de] leaves "de" and an empty Name[] is
            // not accepted. try_emplace keeps the first value of a repeated locale.
            entry.localizedNames.try_emplace(std::string(key.substr(5, key.size() - 6)),
                                             unescape(value));
        } else if (key == "Exec") {
            setOnce(entry.exec, seenExec);
        } else if (key == "TryExec") {
            setOnce(entry.tryExec, seenTryExec);
        } else if (key == "Categories") {
            if (!seenCategories)
                entry.categories = splitList(unescape(value));
            seenCategories = true;
        } else if (key == "NoDisplay") {
            entry.noDisplay = isTrue(value);
        } else if (key == "Hidden") {
            entry.hidden = isTrue(value);
        }
    }
    if (!sawMainGroup)
        return Expected<DesktopEntry>::failure("no [Desktop Entry] group");
    return entry;
}

std::string DesktopEntry::localizedName(const std::vector<std::string>& locales) const {
    for (const std::string& locale : locales) {
        const LocaleParts parts = splitLocale(locale);
        // C and POSIX stand for untranslated text and have no keys to look up; C.UTF-8 lands here
        // too, its encoding being gone. The next locale in the list still gets its turn.
        if (parts.lang.empty() || parts.lang == "C" || parts.lang == "POSIX")
            continue;
        // From the most exact key to the plainest: sr_RS@latin tries sr_RS@latin, sr_RS, sr@latin
        // and sr. An empty translation is passed over like a missing one.
        std::vector<std::string> keys;
        if (!parts.country.empty() && !parts.modifier.empty())
            keys.push_back(parts.lang + "_" + parts.country + "@" + parts.modifier);
        if (!parts.country.empty())
            keys.push_back(parts.lang + "_" + parts.country);
        if (!parts.modifier.empty())
            keys.push_back(parts.lang + "@" + parts.modifier);
        keys.push_back(parts.lang);
        for (const std::string& key : keys)
            if (auto found = localizedNames.find(key);
                found != localizedNames.end() && !found->second.empty())
                return found->second;
    }
    return name;
}

namespace {

// The words of an Exec line by its quoting rules (double quotes group, a backslash escapes
// inside them), after any "env VAR=value" prefix; empty when the quoting is broken.
std::vector<std::string> execWords(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            // Only inside quotes does a backslash escape; outside them it is an ordinary character
            // of the word.
            if (c == '\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            // Opening a quote already starts a word, so "" yields an empty word instead of
            // vanishing.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            // The word may have been moved from, so it is put back into a known state before the
            // next one.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
        // Bounds the work on outside input: splitting stops after the 65th word and the rest of
        // the line is ignored.
        if (words.size() > 64)
            break;
    }
    // With a quote left open the word limits are unknown, so no words are returned, and program
    // then reports none.
    if (quoted)
        return {};
    if (inWord)
        words.push_back(std::move(word));
    size_t first = 0;
    // "env LANG=C foo --bar" becomes foo and --bar. Words with '=' are skipped only directly after
    // env; when nothing follows them, the list ends up empty.
    if (first < words.size() && (words[first] == "env" || words[first] == "/usr/bin/env")) {
        ++first;
        while (first < words.size() && words[first].find('=') != std::string::npos)
            ++first;
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
    return words;
}

// Matches a whole word such as %U. "%%" stands for a percent sign and is not one, nor is a code
// inside a longer word, as in --file=%f.
bool isFieldCode(const std::string& word) {
    return word.size() == 2 && word[0] == '%' && word[1] != '%';
}

} // namespace

std::optional<std::string> DesktopEntry::program(std::string_view exec) {
    const std::vector<std::string> words = execWords(exec);
    // An empty quoted word or a field code in first place names no program.
    if (words.empty() || words[0].empty() || words[0][0] == '%')
        return std::nullopt;
    return words[0];
}

std::vector<std::string> DesktopEntry::arguments(std::string_view exec) {
    std::vector<std::string> words = execWords(exec);
    if (words.empty())
        return {};
    // "foo --new %U" loses foo here and %U in the next step, leaving --new for comparison with a
    // command line.
    words.erase(words.begin());
    std::erase_if(words, isFieldCode);
    return words;
}

bool DesktopEntry::isSafeId(std::string_view id) {
    // A leading dot is refused, which rules out "." and ".."; dots further on are allowed, as ids
    // like org.gnome.Maps need them.
    if (id.empty() || id.size() > 255 || id[0] == '.' || id[0] == '-')
        return false;
    for (const char c : id) {
        // An allow list: slashes, spaces, control characters and bytes outside ASCII fail because
        // they are not named here.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '+';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace tavelle
