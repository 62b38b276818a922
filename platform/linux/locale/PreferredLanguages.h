#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavelle {

// The user's preferred languages as language tags: LANGUAGE (a colon list), then LC_ALL,
// LC_MESSAGES and LANG; C and POSIX are skipped, de_DE.UTF-8 becomes de-DE.
struct PreferredLanguages {
    using Getenv = std::function<const char*(const char*)>;
    static std::vector<std::string> fromEnvironment(const Getenv& getenv);
    static std::vector<std::string> fromEnvironment();
};

} // namespace tavelle
