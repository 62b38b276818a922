#include "core/LanguageResolver.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace tavelle {

namespace {

constexpr size_t lastWordsCount = 8;

// The clamp to 0 matters: a negative minimum cast straight to size_t would become a huge number
// that no text could reach.
bool passesNormal(const LanguageGuess& g, const DetectionSettings& s) {
    return g.letters >= static_cast<size_t>(std::max(s.minimumLetters, 0)) &&
           g.confidence >= s.minimumConfidence;
}

// Letters and confidence must both pass within one pair of thresholds; detect() accepts either
// pair, but never half of each.
bool passesShort(const LanguageGuess& g, const DetectionSettings& s) {
    return g.letters >= static_cast<size_t>(std::max(s.shortTextMinimumLetters, 0)) &&
           g.confidence >= s.shortTextMinimumConfidence;
}

} // namespace

LanguageResolver::LanguageResolver(DetectionSettings settings,
                                   std::shared_ptr<LanguageDetector> detector)
    : settings_(std::move(settings)),
      candidates_(QuoteStyles(settings_.languages).languages()), detector_(std::move(detector)) {}

void LanguageResolver::setSettings(const DetectionSettings& settings) {
    if (settings == settings_)
        return;
    settings_ = settings;
    candidates_ = QuoteStyles(settings_.languages).languages();
    sticky_.clear();
}

bool LanguageResolver::isCandidate(QuoteLanguage language) const {
    return std::ranges::find(candidates_, language) != candidates_.end();
}

LanguageResolution LanguageResolver::resolve(std::string_view before,
                                             const LanguageInputs& inputs) {
    return resolve(TextBeforeCursor(before), inputs);
}

LanguageResolver::Detection LanguageResolver::detect(const TextBeforeCursor& text) {
    const LanguageGuess lastWords = detector_->guess(text.lastWords(lastWordsCount), candidates_);
    if (passesNormal(lastWords, settings_) || passesShort(lastWords, settings_))
        return {lastWords.language, lastWords.confidence};

    const LanguageGuess paragraph = detector_->guess(text.paragraph(), candidates_);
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
    if (auto entry = sticky_.find(keyOf(inputs.window));
        entry != sticky_.end() && inputs.now - entry->second.time <= settings_.stickySeconds)
        return {entry->second.language, LanguageSource::sticky, paragraphConfidence};

    if (inputs.appDefault)
        return {*inputs.appDefault, LanguageSource::appDefault, paragraphConfidence};
    if (settings_.fallbackLanguage)
        return {*settings_.fallbackLanguage, LanguageSource::fallbackSetting, paragraphConfidence};
    // The system's and the keyboard's languages count when the user writes in them. A layout
    // made for a language other than German and English is chosen to write that language,
    // while a system often speaks English for other reasons: such a layout comes first.
    const bool keyboardCounts = settings_.useKeyboardLayout && inputs.keyboardLanguage &&
                                isCandidate(*inputs.keyboardLanguage);
    if (keyboardCounts && *inputs.keyboardLanguage != QuoteLanguage::german &&
        *inputs.keyboardLanguage != QuoteLanguage::english)
        return {*inputs.keyboardLanguage, LanguageSource::keyboardLayout, paragraphConfidence};
    for (const std::string& tag : inputs.systemLanguages)
        if (auto language = quoteLanguageFromCode(tag); language && isCandidate(*language))
            return {*language, LanguageSource::systemLanguage, paragraphConfidence};
    if (keyboardCounts)
        return {*inputs.keyboardLanguage, LanguageSource::keyboardLayout, paragraphConfidence};
    // English, unless the user does not write it: then the first of their languages.
    const QuoteLanguage last =
        isCandidate(QuoteLanguage::english) ? QuoteLanguage::english : candidates_.front();
    return {last, LanguageSource::systemLanguage, paragraphConfidence};
}

std::string LanguageResolver::keyOf(const std::string& window) {
    if (window.size() <= keyLimit)
        return window;
    // Distinct long names stay distinct (but for a 64-bit collision) without being kept.
    char digest[48];
    std::snprintf(digest, sizeof digest, "\x01%016llx:%zu",
                  static_cast<unsigned long long>(std::hash<std::string>{}(window)), window.size());
    // The digest takes at most 38 bytes (a marker, 16 hex digits, a colon, up to 20 digits of
    // length), so the key stays within keyLimit. A 300-byte name becomes 216 + 21 = 237 bytes.
    return window.substr(0, keyLimit - 40) + digest;
}

size_t LanguageResolver::rememberedKeyBytes() const {
    size_t bytes = 0;
    for (const auto& entry : sticky_)
        bytes += entry.first.size();
    return bytes;
}

void LanguageResolver::remember(QuoteLanguage language, const LanguageInputs& inputs) {
    // Uses the same age limit as the lookup in resolve(), so nothing still usable is dropped.
    std::erase_if(sticky_, [&](const auto& entry) {
        return inputs.now - entry.second.time > settings_.stickySeconds;
    });
    std::string key = keyOf(inputs.window);
    // A window already stored is overwritten without growing the map, so it needs no eviction. Age
    // is judged by order, not time, because the caller's clock may be set back.
    if (sticky_.size() >= windowLimit && !sticky_.contains(key)) {
        auto oldest = sticky_.begin();
        for (auto entry = sticky_.begin(); entry != sticky_.end(); ++entry)
            if (entry->second.order < oldest->second.order)
                oldest = entry;
        sticky_.erase(oldest);
    }
    sticky_[std::move(key)] = {language, inputs.now, nextOrder_++};
}

} // namespace tavelle
