#include "tools/cli/Recognition.h"

#ifdef TAVELLE_HAS_RECOGNIZER
#include "recognizer/NgramRecognizer.h"
#endif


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

} // namespace tavelle::cli
