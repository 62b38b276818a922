/*
 * Answers JSON lines with the recognizer's guess for each text. The detector is built once, after
 * the argument check, and shared by all lines; a missing or wrong "text" fails that line before
 * the detector is asked.
 */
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
        const LanguageGuess guess = detector->guess(text);
        // confidence and letters are given even when there is no language to name.
        return Json{{"language", toJson(guess.language)},
                    {"confidence", guess.confidence},
                    {"letters", guess.letters}};
    });
}

} // namespace tavelle::cli
