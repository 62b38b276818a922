#include "core/DetectionSettings.h"
#include "core/QuoteStyles.h"
#include "recognizer/NgramRecognizer.h"
#include "tools/cli/Commands.h"
#include "tools/cli/JsonLines.h"

#include <iostream>

namespace tavelle::cli {

int runDetect(const Invocation& invocation) {
    if (!invocation.arguments.empty()) {
        invocation.err << "usage: tavelle-cli detect < lines\n";
        return 2;
    }
    const auto detector = makeLanguageDetector();
    return answerJsonLines(invocation, [&](const Json& line) -> Expected<Json> {
        JsonFields fields{line, {}};
        std::string text;
        fields.require("text");
        fields.text("text", text);
        if (!fields.ok())
            return Expected<Json>::failure(fields.error);
        std::vector<QuoteLanguage> candidates(std::begin(LanguageDetector::germanAndEnglish),
                                              std::end(LanguageDetector::germanAndEnglish));
        if (const Json* languages = fields.find("languages")) {
            auto settings = detectionSettingsFromJson(Json{{"languages", *languages}});
            if (!settings)
                return Expected<Json>::failure(settings.error());
            candidates = QuoteStyles(settings->languages).languages();
        }
        const LanguageGuess guess = detector->guess(text, candidates);
        return Json{{"language", toJson(guess.language)},
                    {"confidence", guess.confidence},
                    {"letters", guess.letters}};
    });
}

} // namespace tavelle::cli
