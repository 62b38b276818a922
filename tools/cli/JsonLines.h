#pragma once

#include "core/Expected.h"
#include "core/Json.h"
#include "tools/cli/Commands.h"

#include <functional>
#include <iosfwd>

namespace tavelle::cli {

// JSON lines in, JSON lines out: one answer per input line that is not blank, in order. A line
// that cannot be read, or is longer than maximumLineBytes, answers {"error": ..., "line": N}
// (N counts every input line from 1) and the run goes on; the status is 1 when any line failed,
// and when the input itself cannot be read (said on standard error).
int answerJsonLines(const Invocation& invocation,
                    const std::function<Expected<Json>(const Json& line)>& answer);

// The text as JSON, or what is wrong with it and where ("at line 1, column 5: ...").
Expected<Json> parseJsonExplained(std::string_view text);

// Strict member readers for command input; absent (or null) members keep the default.
struct JsonFields {
    const Json& object;
    std::string error;

    const Json* find(const char* name) const;
    void flag(const char* name, bool& target);
    void text(const char* name, std::string& target);
    void number(const char* name, double& target);
    void optionalNumber(const char* name, std::optional<double>& target);
    void count(const char* name, int& target); // a whole number, not negative
    template <class Enum> void raw(const char* name, Enum& target) {
        if (const Json* value = find(name)) {
            auto decoded = enumFromJson<Enum>(*value, std::string("\"") + name + "\"");
            if (decoded)
                target = *decoded;
            else
                fail(decoded.error());
        }
    }
    template <class Enum> void optionalRaw(const char* name, std::optional<Enum>& target) {
        if (const Json* value = find(name)) {
            Enum decoded{};
            raw(name, decoded);
            if (error.empty())
                target = decoded;
        }
    }
    void require(const char* name);
    void fail(std::string message);
    bool ok() const { return error.empty(); }
};

} // namespace tavelle::cli
