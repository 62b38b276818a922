/*
 * Retypes a text character by character: ordinary characters go straight through, straight quotes
 * go to the engine with the text before them and a language. Each change is made both to field_,
 * the simulated text field, and to buffer_, the record of typed keys. fieldCharacters_ holds the
 * byte length of each character in field_, so append and deleteLast must change the two together.
 */
#include "tests/convert/DirectRetyper.h"

#include "core/TextChoice.h"
#include "core/Unicode.h"

namespace tavelle::cli {

// The resolver is borrowed and must not be null unless a language is fixed.
DirectRetyper::DirectRetyper(std::optional<QuoteLanguage> fixedLanguage, LanguageResolver* resolver,
                           LanguageInputs inputs)
    : fixedLanguage_(fixedLanguage), resolver_(resolver), inputs_(std::move(inputs)) {}

std::string DirectRetyper::retype(std::string_view text) {
    // Clearing all three lets one object retype several texts.
    field_.clear();
    fieldCharacters_.clear();
    buffer_.reset();
    const SegmentedText keys(text);
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string_view key = keys.character(i);
        if (key == "\"" || key == "'") {
            typeQuote(key);
        } else {
            append(key);
            buffer_.append(key);
        }
    }
    return field_;
}

void DirectRetyper::typeQuote(std::string_view quote) {
    const auto choice = TextChoice::choose(textBeforeCursor(), buffer_.text());
    const TextBeforeCursor before(choice.text);

    AppContext context;
    if (fixedLanguage_) {
        context.detectedLanguage = *fixedLanguage_;
    } else {
        const LanguageResolution resolution = resolver_->resolve(before, inputs_);
        context.detectedLanguage = resolution.language;
        context.languageConfidence = resolution.confidence;
    }
    // Only the ending that field and typed buffer share may be rewritten.
    context.rewritableCharacters =
        static_cast<int>(TextChoice::commonEndingLength(choice.text, buffer_.text()));

    const Decision decision = engine_.decide(quote, before, context);
    switch (decision.output.kind) {
    case Decision::Output::Kind::keep:
        append(quote);
        buffer_.append(quote);
        break;
    case Decision::Output::Kind::replace:
        append(decision.output.character);
        buffer_.append(decision.output.character);
        break;
    case Decision::Output::Kind::rewrite: {
        // For "’Hallo" the engine deletes 6 characters and inserts the 7 of "‚Hallo‘", closing
        // quote included, so the typed key is not appended separately.
        const auto count = static_cast<size_t>(decision.output.deleteCount);
        deleteLast(count);
        for (size_t i = 0; i < count; ++i)
            buffer_.deleteLast();
        const SegmentedText inserted(decision.output.insert);
        for (size_t i = 0; i < inserted.size(); ++i)
            append(inserted.character(i));
        buffer_.append(decision.output.insert);
        break;
    }
    }
}

void DirectRetyper::append(std::string_view character) {
    field_ += character;
    fieldCharacters_.push_back(static_cast<uint32_t>(character.size()));
}

void DirectRetyper::deleteLast(size_t count) {
    for (; count > 0 && !fieldCharacters_.empty(); --count) {
        // A character may take several bytes: removing "„" shortens the field by 3.
        field_.resize(field_.size() - fieldCharacters_.back());
        fieldCharacters_.pop_back();
    }
}

std::string_view DirectRetyper::textBeforeCursor() const {
    size_t bytes = 0;
    const size_t n = fieldCharacters_.size();
    // Starts at character 10 when there are 310; the comparison keeps the unsigned subtraction
    // from wrapping in short texts.
    for (size_t i = n > fieldWindow ? n - fieldWindow : 0; i < n; ++i)
        bytes += fieldCharacters_[i];
    return std::string_view(field_).substr(field_.size() - bytes);
}

} // namespace tavelle::cli
