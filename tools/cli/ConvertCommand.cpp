#include "platform/linux/PreferredLanguages.h"
#include "recognizer/NgramRecognizer.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PipelineRetyper.h"
#include "tools/cli/Recognition.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace tavelle::cli {

namespace {

struct ConvertOptions {
    std::optional<QuoteLanguage> language; // none: detect
    bool eachLine = false;
    char recordEnd = '\n';
    std::string file;
};

bool parseOptions(const std::vector<std::string>& arguments, ConvertOptions& options,
                  std::ostream& err) {
    bool nulRecords = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--language" && i + 1 < arguments.size()) {
            const std::string& value = arguments[++i];
            if (value == "auto") {
                options.language.reset();
            } else if (auto language = fromRawValue<QuoteLanguage>(value)) {
                options.language = language;
            } else {
                err << "tavelle-cli convert: --language takes auto, de or en\n";
                return false;
            }
        } else if (argument == "--each-line") {
            options.eachLine = true;
        } else if (argument == "-z") {
            nulRecords = true;
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            err << "tavelle-cli convert: unknown option " << argument << '\n';
            return false;
        } else if (options.file.empty()) {
            options.file = argument;
        } else {
            err << "tavelle-cli convert: only one FILE may be given\n";
            return false;
        }
    }
    if (nulRecords && !options.eachLine) {
        err << "tavelle-cli convert: -z goes with --each-line\n";
        return false;
    }
    options.recordEnd = nulRecords ? '\0' : '\n';
    return true;
}

} // namespace

int runConvert(const Invocation& invocation) {
    ConvertOptions options;
    if (!parseOptions(invocation.arguments, options, invocation.err)) {
        invocation.err << "usage: tavelle-cli convert [--language auto|de|en] [--each-line [-z]] "
                          "[FILE]\n";
        return 2;
    }
    std::ifstream file;
    std::istream* in = &invocation.in;
    if (!options.file.empty() && options.file != "-") {
        file.open(options.file, std::ios::binary);
        if (!file) {
            invocation.err << "tavelle-cli convert: cannot read " << options.file << '\n';
            return 1;
        }
        in = &file;
    }

    PipelineRetyper retyper(options.language,
                            options.language ? nullptr : makeLanguageDetector(),
                            PreferredLanguages::fromEnvironment());
    if (!options.eachLine) {
        const std::string text{std::istreambuf_iterator<char>(*in), {}};
        invocation.out << retyper.retype(text);
        return 0;
    }
    // Every record is its own empty field, in its own window.
    std::string record;
    for (size_t number = 1; std::getline(*in, record, options.recordEnd); ++number)
        invocation.out << retyper.retype(record, "record " + std::to_string(number))
                       << options.recordEnd;
    return 0;
}

} // namespace tavelle::cli
