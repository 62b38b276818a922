#pragma once

#include "core/LanguageDetector.h"
#include "typing/DeadKeys.h"
#include "typing/KeyInjector.h"
#include "typing/KeySource.h"
#include "typing/QuoteDecider.h"

#include <functional>
#include <memory>

namespace tavelle {

// What the application model needs to start the key tap: the system-wide keyboard, the
// injector, what the decider reads, and makers for the parts made once per tap. All of it
// outlives the model.
struct TypingPlatform {
    QuoteDecider::Platform decider;
    KeySource& keys;
    KeyInjector& injector;
    std::function<DeadKeys()> makeDeadKeys;
    std::function<std::shared_ptr<LanguageDetector>()> makeDetector;
    LogSink* log = nullptr;
};

} // namespace tavelle
