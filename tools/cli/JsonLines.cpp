/*
 * Runs commands that answer one JSON line with another, and gives them checked access to the
 * members of a JSON object. answerJsonLines reads its input record by record, parses each line
 * with parseJsonExplained and passes objects to the command's callback. A problem with a single
 * line becomes an error object in its place, while a failure of the input itself ends the run.
 * JsonFields keeps the first complaint across a series of reads, so a caller can read several
 * members and check ok() once at the end.
 */
#include "tools/cli/JsonLines.h"

#include "core/Unicode.h"
#include "tools/cli/CommandInput.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace tavelle::cli {

Expected<Json> parseJsonExplained(std::string_view text) {
    try {
        return Json::parse(unicode::sanitized(text));
    } catch (const Json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while
        // parsing value - invalid literal; last read: 'x'": the position and the reason.
        std::string why = error.what();
        // An exception without this phrase, such as one for a number overflow, keeps its whole
        // text.
        if (const size_t at = why.find("parse error"); at != std::string::npos)
            why.erase(0, at + std::strlen("parse error"));
        if (const size_t read = why.find("; last read"); read != std::string::npos)
            why.erase(read);
        while (!why.empty() && why.front() == ' ')
            why.erase(0, 1);
        return Expected<Json>::failure(why);
    }
}

int answerJsonLines(const Invocation& invocation,
                    const std::function<Expected<Json>(const Json& line)>& answer) {
    CommandInput input;
    if (auto problem = CommandInput::open("-", invocation.in, input)) {
        invocation.err << "tavelle-cli: " << *problem << '\n';
        return 1;
    }
    int status = 0;
    std::string line;
    for (;;) {
        const CommandInput::Record got = input.next('\n', maximumLineBytes, line);
        if (got == CommandInput::Record::end)
            break;
        if (got == CommandInput::Record::failed) {
            invocation.err << "tavelle-cli: cannot read " << input.name() << ": " << input.failure()
                           << '\n';
            return 1;
        }
        // A CRLF line still has its '\r' after the split at '\n'; dropping it lets a line holding
        // nothing else count as blank.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Json reply;
        if (got == CommandInput::Record::tooLong) {
            reply = {{"error",
                      "the line is longer than " + std::to_string(maximumLineBytes) + " bytes"}};
        } else if (line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        } else if (auto parsed = parseJsonExplained(line); !parsed) {
            reply = {{"error", "the line is not valid JSON: " + parsed.error()}};
        } else if (!parsed->is_object()) {
            reply = {{"error", "the line must be a JSON object"}};
        } else if (auto answered = answer(*parsed)) {
            reply = std::move(answered).value();
        } else {
            reply = {{"error", answered.error()}};
        }
        // An object the callback returns with an "error" member of its own counts as a failed line
        // too.
        if (reply.is_object() && reply.contains("error")) {
            reply["line"] = input.number();
            status = 1;
        }
        invocation.out << dumpJson(reply) << '\n';
        // A caller that waits for each answer before sending the next line would hang if the reply
        // stayed in the buffer.
        invocation.out.flush();
    }
    return status;
}

const Json* JsonFields::find(const char* name) const {
    auto found = object.find(name);
    // An explicit null counts as absent, so require() rejects it and the readers leave their
    // target alone.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

void JsonFields::fail(std::string message) {
    // Later messages are dropped, so the first failure is the one reported.
    if (error.empty())
        error = std::move(message);
}

void JsonFields::require(const char* name) {
    if (!find(name))
        fail(std::string("\"") + name + "\" is missing");
}

void JsonFields::flag(const char* name, bool& target) {
    if (const Json* value = find(name)) {
        if (value->is_boolean())
            target = value->get<bool>();
        else
            fail(std::string("\"") + name + "\" must be true or false");
    }
}

void JsonFields::text(const char* name, std::string& target) {
    if (const Json* value = find(name)) {
        if (value->is_string())
            target = value->get<std::string>();
        else
            fail(std::string("\"") + name + "\" must be a string");
    }
}

void JsonFields::number(const char* name, double& target) {
    if (const Json* value = find(name)) {
        if (value->is_number() && std::isfinite(value->get<double>()))
            target = value->get<double>();
        else
            fail(std::string("\"") + name + "\" must be a number");
    }
}

void JsonFields::optionalNumber(const char* name, std::optional<double>& target) {
    if (find(name)) {
        double value = 0;
        number(name, value);
        // ok() also covers earlier members: after a previous failure the target stays unchanged
        // even if this number is good.
        if (ok())
            target = value;
    }
}

void JsonFields::count(const char* name, int& target) {
    if (const Json* value = find(name)) {
        // A parsed 5 is unsigned and taken here; a Json built from a signed int goes through the
        // next test. 5.0 is a float, -1 is negative and 2147483648 exceeds INT32_MAX, so these are
        // refused.
        if (value->is_number_unsigned() && value->get<uint64_t>() <= INT32_MAX)
            target = static_cast<int>(value->get<uint64_t>());
        else if (value->is_number_integer() && value->get<int64_t>() >= 0 &&
                 value->get<int64_t>() <= INT32_MAX)
            target = static_cast<int>(value->get<int64_t>());
        else
            fail(std::string("\"") + name + "\" must be a whole number, not negative");
    }
}

} // namespace tavelle::cli
