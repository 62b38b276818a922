#pragma once

#include "core/LanguageResolver.h"

#include <memory>
#include <string>
#include <vector>

namespace tavelle::cli {

// Whether this build carries the language recognizer.
bool recognitionAvailable();
std::shared_ptr<LanguageDetector> makeDetector();
std::unique_ptr<LanguageResolver> makeResolver();

// The user's preferred languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
std::vector<std::string> systemLanguagesFromEnvironment();

} // namespace tavelle::cli
