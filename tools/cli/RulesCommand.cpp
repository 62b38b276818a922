#include "app/state/AppRulesStore.h"
#include "app/state/JsonText.h"
#include "app/state/RulesFile.h"
#include "tools/cli/CommandInput.h"
#include "tools/cli/Commands.h"
#include "tools/cli/JsonLines.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

namespace tavelle::cli {

namespace {

// What exactly made the content checks refuse the bytes, for people: the position of a JSON
// error, the member that is not a rule or not an app id.
std::string whatIsWrong(std::string_view bytes, RulesFile::Problem problem) {
    using Problem = RulesFile::Problem;
    switch (problem) {
    case Problem::notAFile:
        return {};
    case Problem::tooLarge:
        return "the file has more than " + std::to_string(RulesFile::maximumBytes) + " bytes";
    case Problem::notRules: {
        if (bytes.empty())
            return "the file is empty";
        auto parsed = parseJsonExplained(bytes);
        if (!parsed)
            return "not JSON: " + parsed.error();
        if (!jsonText::parseStrict(bytes))
            return "not well-formed: the text is not UTF-8, or it nests too deeply";
        if (!parsed->is_object())
            return std::string("the top level is ") + parsed->type_name() + ", not an object";
        for (const auto& [desktopID, value] : parsed->items())
            if (auto rule = appRuleFromJson(value); !rule)
                return "member \"" + desktopID + "\": " + rule.error();
        return {};
    }
    case Problem::tooManyRules:
        if (auto parsed = parseJsonExplained(bytes))
            return "the file has " + std::to_string(parsed->size()) + " rules, at most " +
                   std::to_string(RulesFile::maximumRules) + " are allowed";
        return {};
    case Problem::invalidAppID:
        if (auto parsed = parseJsonExplained(bytes))
            for (const auto& [desktopID, value] : parsed->items())
                if (!RulesFile::isValidAppID(desktopID))
                    return "member \"" + desktopID +
                           "\" is no app id: 1 to 255 ASCII letters, digits, '-', '_' and '.', "
                           "with no empty part between periods";
        return {};
    }
    return {};
}

// Why FILE is not a file that can be read, for people.
std::string whyNotAFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return path + ": " + std::strerror(errno);
    // A folder is not a regular file either, so it is tested first to get the clearer message.
    if (S_ISDIR(info.st_mode))
        return path + " is a folder";
    if (!S_ISREG(info.st_mode))
        return path + " is not a regular file";
    std::ifstream file(path, std::ios::binary);
    // The stream need not set errno; with 0, strerror would describe success, hence the EACCES
    // fallback.
    if (!file)
        return path + ": " + std::strerror(errno ? errno : EACCES);
    return {};
}

// The bytes of FILE that the checks saw, at most one more than the limit.
std::string bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(size_t(RulesFile::maximumBytes) + 1, '\0');
    file.read(bytes.data(), std::streamsize(bytes.size()));
    // A file shorter than the buffer makes read() set the fail state, yet gcount() still tells how
    // many bytes came; the padding after them is cut off.
    bytes.resize(size_t(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

} // namespace

// rules check FILE: what an import of FILE would bring, or why it would be refused; "-" reads
// standard input. Beside the refusal on standard output, standard error says what exactly is
// wrong.
int runRules(const Invocation& invocation) {
    const auto& args = invocation.arguments;
    if (args.size() != 2 || args[0] != "check") {
        invocation.err << "usage: tavelle-cli rules check FILE|-\n";
        return 2;
    }
    const std::string& path = args[1];
    std::string bytes;
    std::optional<RulesFile::Result> result;
    if (path == "-") {
        CommandInput input;
        CommandInput::open(path, invocation.in, input);
        switch (input.readAll(size_t(RulesFile::maximumBytes), bytes)) {
        case CommandInput::Status::ok:
            result = RulesFile::decode(bytes);
            // Empty input is reported as notRules whatever decode made of it, which leads to "the
            // file is empty" below.
            if (bytes.empty())
                result = RulesFile::Problem::notRules;
            break;
        case CommandInput::Status::tooLarge:
            result = RulesFile::Problem::tooLarge;
            break;
        case CommandInput::Status::failed:
            invocation.err << "tavelle-cli rules: cannot read standard input: " << input.failure()
                           << '\n';
            result = RulesFile::Problem::notAFile;
            break;
        }
    } else {
        result = RulesFile::read(QString::fromStdString(path));
    }
    // Each case above assigns result, which this dereference relies on; a new status would have to
    // do the same.
    if (auto problem = result->problem()) {
        invocation.out << rawValue(*problem) << ": " << RulesFile::message(*problem).toStdString()
                       << '\n';
        std::string detail;
        // For standard input the read failure was already printed above, so no detail is added.
        if (*problem == RulesFile::Problem::notAFile)
            detail = path == "-" ? std::string() : whyNotAFile(path);
        else
            detail = whatIsWrong(path == "-" ? bytes : bytesOf(path), *problem);
        if (!detail.empty())
            invocation.err << "tavelle-cli rules: " << detail << '\n';
        return 1;
    }
    invocation.out << AppRulesStore::exportText(result->rules()) << '\n';
    return 0;
}

} // namespace tavelle::cli
