#include "tools/cli/JsonLines.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

namespace tavelle::cli {

int answerJsonLines(std::istream& in, std::ostream& out,
                    const std::function<Expected<Json>(const Json& line)>& answer) {
    int status = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Json reply;
        auto parsed = parseJson(line);
        if (!parsed) {
            reply = {{"error", "the line is not valid JSON"}};
        } else if (!parsed->is_object()) {
            reply = {{"error", "the line must be a JSON object"}};
        } else if (auto answered = answer(*parsed)) {
            reply = std::move(answered).value();
        } else {
            reply = {{"error", answered.error()}};
        }
        if (reply.is_object() && reply.contains("error"))
            status = 1;
        out << dumpJson(reply) << '\n';
        out.flush();
    }
    return status;
}

const Json* JsonFields::find(const char* name) const {
    auto found = object.find(name);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

void JsonFields::fail(std::string message) {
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
        if (ok())
            target = value;
    }
}

void JsonFields::count(const char* name, int& target) {
    if (const Json* value = find(name)) {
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
