#pragma once

#include "core/LanguageDetector.h"
#include "core/LanguageRecognizer.h"

#include <memory>

namespace tavelle {

class NgramModel;

// The recognizer over the built-in character n-gram model. One class per language it
// knows ("de", "en", "fr", "nl", ...); languages with too little training text share the
// class "und". A recognizer is used from one thread at a time.
std::unique_ptr<LanguageRecognizer> makeNgramRecognizer();
// The same over another model, which must outlive the recognizer (benchmarks, tests).
std::unique_ptr<LanguageRecognizer> makeNgramRecognizer(const NgramModel& model);
// The language detector over the built-in model, as the program and the tools use it.
std::shared_ptr<LanguageDetector> makeLanguageDetector();

} // namespace tavelle
