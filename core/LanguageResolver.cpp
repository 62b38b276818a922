#include "core/LanguageResolver.h"

namespace tavelle {

namespace {

constexpr size_t lastWordsCount = 8;

bool passesNormal(const LanguageGuess& g, const DetectionSettings& s) {
    return g.letters >= static_cast<size_t>(std::max(s.minimumLetters, 0)) &&
           g.confidence >= s.minimumConfidence;
}

bool passesShort(const LanguageGuess& g, const DetectionSettings& s) {
    return g.letters >= static_cast<size_t>(std::max(s.shortTextMinimumLetters, 0)) &&
           g.confidence >= s.shortTextMinimumConfidence;
}

} // namespace

LanguageResolver::LanguageResolver(DetectionSettings settings,
                                   std::shared_ptr<LanguageDetector> detector)
    : settings_(std::move(settings)), detector_(std::move(detector)) {}

void LanguageResolver::setSettings(const DetectionSettings& settings) {
    if (settings == settings_)
        return;
    settings_ = settings;
    sticky_.clear();
}

LanguageResolution LanguageResolver::resolve(std::string_view before,
                                             const LanguageInputs& inputs) {
    return resolve(TextBeforeCursor(before), inputs);
}

LanguageResolver::Detection LanguageResolver::detect(const TextBeforeCursor& text) {
    const LanguageGuess lastWords = detector_->guess(text.lastWords(lastWordsCount));
    if (passesNormal(lastWords, settings_) || passesShort(lastWords, settings_))
        return {lastWords.language, lastWords.confidence};

    const LanguageGuess paragraph = detector_->guess(text.paragraph());
    std::optional<double> paragraphConfidence;
    if (paragraph.letters >= static_cast<size_t>(std::max(settings_.minimumLetters, 0)))
        paragraphConfidence = paragraph.confidence;
    if (passesNormal(paragraph, settings_))
        return {paragraph.language, paragraph.confidence};
    if (passesShort(paragraph, settings_))
        return {paragraph.language, paragraphConfidence};
    return {std::nullopt, paragraphConfidence};
}

LanguageResolution LanguageResolver::resolve(const TextBeforeCursor& text,
                                             const LanguageInputs& inputs) {
    const Detection detection = detect(text);
    if (detection.language) {
        remember(*detection.language, inputs);
        return {*detection.language, LanguageSource::detected, detection.confidence};
    }
    const std::optional<double> paragraphConfidence = detection.confidence;

    // A time in the future (a clock set back) counts as fresh.
    if (auto entry = sticky_.find(inputs.window);
        entry != sticky_.end() && inputs.now - entry->second.time <= settings_.stickySeconds)
        return {entry->second.language, LanguageSource::sticky, paragraphConfidence};

    if (inputs.appDefault)
        return {*inputs.appDefault, LanguageSource::appDefault, paragraphConfidence};
    if (settings_.fallbackLanguage)
        return {*settings_.fallbackLanguage, LanguageSource::fallbackSetting, paragraphConfidence};
    for (const std::string& tag : inputs.systemLanguages)
        if (auto language = quoteLanguageFromCode(tag))
            return {*language, LanguageSource::systemLanguage, paragraphConfidence};
    if (settings_.useKeyboardLayout && inputs.keyboardLanguage)
        return {*inputs.keyboardLanguage, LanguageSource::keyboardLayout, paragraphConfidence};
    return {QuoteLanguage::english, LanguageSource::systemLanguage, paragraphConfidence};
}

void LanguageResolver::remember(QuoteLanguage language, const LanguageInputs& inputs) {
    std::erase_if(sticky_, [&](const auto& entry) {
        return inputs.now - entry.second.time > settings_.stickySeconds;
    });
    sticky_[inputs.window] = {language, inputs.now};
}

} // namespace tavelle
