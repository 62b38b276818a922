#include "platform/linux/locale/PreferredLanguages.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tavelle {

std::vector<std::string> PreferredLanguages::fromEnvironment(const Getenv& getenv) {
    std::vector<std::string> languages;
    auto add = [&](std::string tag) {
        const size_t cut = tag.find_first_of(".@");
        if (cut != std::string::npos)
            tag.resize(cut);
        if (tag.empty() || tag == "C" || tag == "POSIX")
            return;
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (std::find(languages.begin(), languages.end(), tag) == languages.end())
            languages.push_back(std::move(tag));
    };
    if (const char* list = getenv("LANGUAGE")) {
        std::stringstream entries(list);
        for (std::string entry; std::getline(entries, entry, ':');)
            add(entry);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = getenv(name))
            add(value);
    return languages;
}

std::vector<std::string> PreferredLanguages::fromEnvironment() {
    return fromEnvironment([](const char* name) { return std::getenv(name); });
}

} // namespace tavelle
