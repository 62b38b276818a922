/*
 * Answers each input line with the language resolved for the text in its "before" member. The
 * callback checks that text, then decodes the optional "inputs" and "settings", and hands the
 * result to a resolver that outlives the line. A failure at any of these steps returns before
 * resolve() is called, and answerJsonLines turns it into an error reply.
 */
#include "tools/cli/Commands.h"
#include "tools/cli/JsonLines.h"
#include "tools/cli/Recognition.h"

#include <iostream>

namespace tavelle::cli {

namespace {

Expected<LanguageInputs> inputsFromJson(const Json& json) {
    using Result = Expected<LanguageInputs>;
    if (!json.is_object())
        return Result::failure("\"inputs\" must be an object");
    LanguageInputs inputs;
    JsonFields fields{json, {}};
    fields.text("window", inputs.window);
    fields.optionalRaw("appDefault", inputs.appDefault);
    fields.optionalRaw("keyboardLanguage", inputs.keyboardLanguage);
    // A list error returns at once and so wins over a bad "window" already noted in fields.
    if (const Json* languages = fields.find("systemLanguages")) {
        if (!languages->is_array())
            return Result::failure("\"systemLanguages\" must be a list of strings");
        for (const Json& language : *languages) {
            if (!language.is_string())
                return Result::failure("\"systemLanguages\" must be a list of strings");
            inputs.systemLanguages.push_back(language.get<std::string>());
        }
    }
    fields.number("now", inputs.now);
    // Covers the typed reads above, which only record their failure.
    if (!fields.ok())
        return Result::failure(fields.error);
    return inputs;
}

} // namespace

int runResolve(const Invocation& invocation) {
    if (!invocation.arguments.empty()) {
        invocation.err << "usage: tavelle-cli resolve < lines\n";
        return 2;
    }
    // One resolver for the whole run, so the window memory carries from line to line.
    const auto resolver = makeResolver();
    return answerJsonLines(invocation, [&](const Json& line) -> Expected<Json> {
        JsonFields fields{line, {}};
        std::string before;
        fields.require("before");
        fields.text("before", before);
        if (!fields.ok())
            return Expected<Json>::failure(fields.error);
        LanguageInputs inputs;
        if (const Json* given = fields.find("inputs")) {
            auto decoded = inputsFromJson(*given);
            if (!decoded)
                return Expected<Json>::failure(decoded.error());
            inputs = *decoded;
        }
        if (const Json* settings = fields.find("settings")) {
            auto decoded = detectionSettingsFromJson(*settings);
            if (!decoded)
                return Expected<Json>::failure("\"settings\": " + decoded.error());
            // Settings stay in force for later lines that bring none, so the order of lines
            // matters. They are applied only after everything else has decoded, so a refused line
            // changes nothing.
            resolver->setSettings(*decoded);
        }
        const LanguageResolution resolution = resolver->resolve(before, inputs);
        // Without a confidence the member is still written, as null.
        return Json{{"language", toJson(resolution.language)},
                    {"source", toJson(resolution.source)},
                    {"confidence", resolution.confidence ? Json(*resolution.confidence) : Json()}};
    });
}

} // namespace tavelle::cli
