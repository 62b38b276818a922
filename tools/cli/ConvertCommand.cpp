/*
 * Turns straight quotes in a text into typographic ones by retyping it through PipelineRetyper,
 * either as one whole or record by record. Options are parsed first, then the input is opened, and
 * only then is the retyper built; it serves the entire run. Whole text is held in memory up to its
 * limit before anything is printed, while records are written as they are read, so output may
 * already exist when a later record fails.
 */
#include "platform/linux/PreferredLanguages.h"
#include "recognizer/NgramRecognizer.h"
#include "tools/cli/CommandInput.h"
#include "tools/cli/Commands.h"
#include "tools/cli/PipelineRetyper.h"
#include "tools/cli/Recognition.h"

#include <cstring>
#include <iostream>

namespace tavelle::cli {

namespace {

struct ConvertOptions {
    std::optional<QuoteLanguage> language; // none: detect
    bool eachLine = false;
    char recordEnd = '\n';
    std::string file;
};

// Fills options from left to right and reports the first problem on err; the caller adds the usage
// line. A repeated --language overrides the earlier one.
bool parseOptions(const std::vector<std::string>& arguments, ConvertOptions& options,
                  std::ostream& err) {
    bool nulRecords = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool joined = argument.starts_with("--language=");
        // A --language in last place has no value to take and falls through to the option check
        // below.
        if (joined || (argument == "--language" && i + 1 < arguments.size())) {
            const std::string value =
                joined ? argument.substr(std::strlen("--language=")) : arguments[++i];
            if (value == "auto") {
                // Clears a language set earlier, so "--language=de --language=auto" detects again.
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
            // Kept aside until all arguments are seen, so that -z may stand before --each-line.
            nulRecords = true;
        } else if (!argument.empty() && argument[0] == '-' && argument != "-") {
            // A lone "-" is let through as a file name; CommandInput::open takes it for standard
            // input.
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
    CommandInput input;
    if (auto problem = CommandInput::open(options.file, invocation.in, input)) {
        invocation.err << "tavelle-cli convert: " << *problem << '\n';
        return 1;
    }
    // For both modes, once the input is open: failure() holds the reason only after a read has
    // reported failed.
    auto cannotRead = [&] {
        invocation.err << "tavelle-cli convert: cannot read " << input.name() << ": "
                       << input.failure() << '\n';
        return 1;
    };

    // With a fixed language no detector is made, and the retyper gets null in its place.
    PipelineRetyper retyper(options.language, options.language ? nullptr : makeLanguageDetector(),
                            PreferredLanguages::fromEnvironment());
    if (!options.eachLine) {
        std::string text;
        switch (input.readAll(maximumTextBytes, text)) {
        case CommandInput::Status::ok:
            invocation.out << retyper.retype(text);
            return 0;
        case CommandInput::Status::tooLarge:
            invocation.err << "tavelle-cli convert: " << input.name() << " is larger than "
                           << maximumTextBytes << " bytes, the most convert takes at once; "
                           << "--each-line converts it record by record\n";
            return 1;
        case CommandInput::Status::failed:
            return cannotRead();
        }
    }
    // Every record is its own empty field, in its own window. A record over the limit is
    // written back as it came, without its text; the run goes on and ends with status 1.
    int status = 0;
    std::string record;
    for (;;) {
        // A record of exactly 1048576 bytes is still read; one more byte before its end makes it
        // tooLong.
        const CommandInput::Record got = input.next(options.recordEnd, maximumLineBytes, record);
        if (got == CommandInput::Record::end)
            return status;
        if (got == CommandInput::Record::failed)
            return cannotRead();
        if (got == CommandInput::Record::tooLong) {
            invocation.err << "tavelle-cli convert: record " << input.number() << " of "
                           << input.name() << " is longer than " << maximumLineBytes
                           << " bytes; it is left out\n";
            invocation.err.flush();
            // The bare end keeps output records in step with the input: if the second of three is
            // too long, the third still comes out third.
            invocation.out << options.recordEnd;
            status = 1;
            continue;
        }
        // number() has already counted this record, so the first window is "record 1". A last
        // record without an end byte gets one here.
        invocation.out << retyper.retype(record, "record " + std::to_string(input.number()))
                       << options.recordEnd;
    }
}

} // namespace tavelle::cli
