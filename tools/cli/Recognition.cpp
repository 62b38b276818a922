/*
 * Every call builds a separate resolver that the caller owns, starting from default settings.
 */
#include "tools/cli/Recognition.h"

#include "recognizer/NgramRecognizer.h"

namespace tavelle::cli {

std::unique_ptr<LanguageResolver> makeResolver() {
    return std::make_unique<LanguageResolver>(DetectionSettings(), makeLanguageDetector());
}

} // namespace tavelle::cli
