#include "tools/cli/Recognition.h"

#ifdef TAVELLE_HAS_RECOGNIZER
#include "recognizer/NgramRecognizer.h"
#endif

#include <cstdlib>
#include <sstream>

namespace tavelle::cli {

bool recognitionAvailable() {
#ifdef TAVELLE_HAS_RECOGNIZER
    return true;
#else
    return false;
#endif
}

std::shared_ptr<LanguageDetector> makeDetector() {
#ifdef TAVELLE_HAS_RECOGNIZER
    return std::make_shared<LanguageDetector>(makeNgramRecognizer());
#else
    return std::make_shared<LanguageDetector>(nullptr);
#endif
}

std::unique_ptr<LanguageResolver> makeResolver() {
    return std::make_unique<LanguageResolver>(DetectionSettings(), makeDetector());
}

std::vector<std::string> systemLanguagesFromEnvironment() {
    std::vector<std::string> languages;
    auto add = [&](std::string tag) {
        const size_t cut = tag.find_first_of(".@");
        if (cut != std::string::npos)
            tag.resize(cut);
        if (tag.empty() || tag == "C" || tag == "POSIX")
            return;
        for (char& c : tag)
            if (c == '_')
                c = '-';
        languages.push_back(tag);
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        std::stringstream entries(list);
        for (std::string entry; std::getline(entries, entry, ':');)
            add(entry);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name))
            add(value);
    return languages;
}

} // namespace tavelle::cli
