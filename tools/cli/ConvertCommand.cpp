#include "platform/linux/locale/PreferredLanguages.h"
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
    std::optional<std::string> language; // a code, "fr" or "fr-CH"; none: detect
    std::vector<std::string> languages;  // the user's; none: the system's, German, English
    std::optional<QuoteLanguage> keyboard; // the keyboard layout's language
    bool eachLine = false;
    bool sameWindow = false;
    char recordEnd = '\n';
    std::string file;
};

// A code whose first subtag is exactly one of the languages' codes ("fr", "pt-BR", "de_CH").
bool isLanguageCode(const std::string& value) {
    const auto language = quoteLanguageFromCode(value);
    const std::string_view raw = language ? rawValue(*language) : std::string_view();
    return language && value.size() <= 35 && value.starts_with(raw) &&
           (value.size() == raw.size() || value[raw.size()] == '-' || value[raw.size()] == '_') &&
           regionOfCode(value).size() == (value.size() == raw.size() ? 0 : 2) &&
           value.find_first_of(".@") == std::string::npos;
}

std::string languageList() {
    std::string list;
    for (QuoteLanguage language : allCases<QuoteLanguage>())
        list += (list.empty() ? "" : ", ") + std::string(rawValue(language));
    return list;
}

bool parseOptions(const std::vector<std::string>& arguments, ConvertOptions& options,
                  std::ostream& err) {
    bool nulRecords = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool joined = argument.starts_with("--language=");
        if (joined || (argument == "--language" && i + 1 < arguments.size())) {
            const std::string value =
                joined ? argument.substr(std::strlen("--language=")) : arguments[++i];
            if (value == "auto") {
                options.language.reset();
            } else if (isLanguageCode(value)) {
                options.language = value;
            } else {
                err << "tavelle-cli convert: --language takes auto or a language code ("
                    << languageList() << ", optionally with a region: fr-CH)\n";
                return false;
            }
        } else if (argument.starts_with("--languages=") ||
                   (argument == "--languages" && i + 1 < arguments.size())) {
            const std::string value = argument.starts_with("--languages=")
                                          ? argument.substr(std::strlen("--languages="))
                                          : arguments[++i];
            options.languages.clear();
            for (size_t from = 0; from <= value.size();) {
                const size_t end = std::min(value.find(',', from), value.size());
                const std::string code = value.substr(from, end - from);
                if (!isLanguageCode(code)) {
                    err << "tavelle-cli convert: --languages takes language codes separated by "
                           "commas (fr,en)\n";
                    return false;
                }
                options.languages.push_back(code);
                from = end + 1;
            }
        } else if (argument.starts_with("--keyboard=") ||
                   (argument == "--keyboard" && i + 1 < arguments.size())) {
            const std::string value = argument.starts_with("--keyboard=")
                                          ? argument.substr(std::strlen("--keyboard="))
                                          : arguments[++i];
            if (!isLanguageCode(value)) {
                err << "tavelle-cli convert: --keyboard takes a language code (" << languageList()
                    << ")\n";
                return false;
            }
            options.keyboard = quoteLanguageFromCode(value);
        } else if (argument == "--same-window") {
            options.sameWindow = true;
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
    if (options.sameWindow && !options.eachLine) {
        err << "tavelle-cli convert: --same-window goes with --each-line\n";
        return false;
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
        invocation.err << "usage: tavelle-cli convert [--language auto|CODE] [--languages "
                          "CODE,...] [--keyboard CODE] [--each-line [-z] [--same-window]] "
                          "[FILE]\n";
        return 2;
    }
    CommandInput input;
    if (auto problem = CommandInput::open(options.file, invocation.in, input)) {
        invocation.err << "tavelle-cli convert: " << *problem << '\n';
        return 1;
    }
    auto cannotRead = [&] {
        invocation.err << "tavelle-cli convert: cannot read " << input.name() << ": "
                       << input.failure() << '\n';
        return 1;
    };

    PipelineRetyper retyper(options.language ? nullptr : makeLanguageDetector(), options.language,
                            PreferredLanguages::fromEnvironment(), options.languages);
    retyper.setKeyboardLanguage(options.keyboard);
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
    // Every record is its own empty field, in its own window or all in one. A record over the limit
    // is written back as it came, without its text; the run goes on and ends with status 1.
    int status = 0;
    std::string record;
    for (;;) {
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
            invocation.out << options.recordEnd;
            status = 1;
            continue;
        }
        invocation.out << retyper.retype(record, options.sameWindow
                                                     ? std::string("convert")
                                                     : "record " + std::to_string(input.number()))
                       << options.recordEnd;
    }
}

} // namespace tavelle::cli
