/*
 * Answers JSON lines with the quote engine's decisions. Each line is checked member by member, its
 * context is turned into an AppContext, and the engine's decision goes back as JSON. A failure at
 * any step becomes the result for that line through Expected, without reaching the engine.
 */
#include "core/Json.h"
#include "core/QuoteEngine.h"
#include "core/Unicode.h"
#include "tools/cli/Commands.h"
#include "tools/cli/JsonLines.h"

#include <iostream>

namespace tavelle::cli {

namespace {

// Problems with plain members gather in fields and are looked at once, at the end; a bad appRule
// returns at once, ahead of them. Members that are absent leave the AppContext defaults in place.
Expected<AppContext> contextFromJson(const Json& json) {
    using Result = Expected<AppContext>;
    if (!json.is_object())
        return Result::failure("\"context\" must be an object");
    AppContext context;
    JsonFields fields{json, {}};
    fields.flag("isPaused", context.isPaused);
    fields.flag("isSecureInput", context.isSecureInput);
    fields.raw("menuMode", context.menuMode);
    if (const Json* rule = fields.find("appRule")) {
        auto decoded = appRuleFromJson(*rule);
        if (!decoded)
            return Result::failure("\"appRule\": " + decoded.error());
        context.appRule = *decoded;
    }
    fields.flag("isTerminal", context.isTerminal);
    fields.flag("isSearchField", context.isSearchField);
    if (fields.find("characterAfter")) {
        std::string after;
        fields.text("characterAfter", after);
        // Counted in graphemes, not bytes: „ is three bytes in UTF-8 but one character. The count
        // is made only if the text was read without error.
        if (fields.ok() && unicode::graphemeCount(after) != 1)
            fields.fail("\"characterAfter\" must be one character");
        if (fields.ok())
            context.characterAfter = unicode::sanitized(after);
    }
    fields.require("detectedLanguage");
    fields.raw("detectedLanguage", context.detectedLanguage);
    fields.optionalNumber("languageConfidence", context.languageConfidence);
    fields.count("rewritableCharacters", context.rewritableCharacters);
    if (!fields.ok())
        return Result::failure(fields.error);
    return context;
}

} // namespace

int runDecide(const Invocation& invocation) {
    if (!invocation.arguments.empty()) {
        invocation.err << "usage: tavelle-cli decide < lines\n";
        return 2;
    }
    // One engine serves all lines; being const, it is only read.
    const QuoteEngine engine;
    return answerJsonLines(invocation, [&](const Json& line) -> Expected<Json> {
        JsonFields fields{line, {}};
        std::string typed, before;
        fields.require("typed");
        fields.text("typed", typed);
        fields.require("before");
        fields.text("before", before);
        fields.require("context");
        // Must come before line["context"], as indexing a const JSON object requires the member to
        // be there.
        if (!fields.ok())
            return Expected<Json>::failure(fields.error);
        auto context = contextFromJson(line["context"]);
        if (!context)
            return Expected<Json>::failure(context.error());
        return toJson(engine.decide(typed, before, *context));
    });
}

} // namespace tavelle::cli
