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

} // namespace tavelle::cli
