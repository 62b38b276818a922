// tavelle-cli: the decision core's command-line face.
#include "tools/cli/Commands.h"
#include "tools/cli/Help.h"

#include <cstring>
#include <iostream>
#include <new>
#include <string_view>

namespace {

// One row of the command table: run gets the remaining arguments and the streams, and its return
// value becomes the exit status.
struct Command {
    const char* name;
    int (*run)(const tavelle::cli::Invocation&);
    const char* summary;
};

constexpr Command commands[] = {
    {"convert", tavelle::cli::runConvert,
     "[--language auto|CODE] [--languages CODE,...] [--keyboard CODE] [--each-line [-z] "
     "[--same-window]] [FILE|-]  retype a text "
     "through Tavelle"},
    {"decide", tavelle::cli::runDecide, "  JSON lines {typed, before, context} -> decisions"},
    {"app", tavelle::cli::runApp, "PID  the application of a process and whether it is a terminal"},
#ifdef TAVELLE_HAS_APP
    {"rules", tavelle::cli::runRules, "check FILE|-  the rules a rules file holds, or its problem"},
    {"settings", tavelle::cli::runSettings,
     "show [--suite NAME]  the stored detection settings and app rules"},
#endif
    {"detect", tavelle::cli::runDetect, "  JSON lines {text} -> language guesses"},
    {"resolve", tavelle::cli::runResolve,
     "  JSON lines {before, inputs, settings} -> resolved languages"},
};

void usage(std::ostream& out) {
    out << "usage: tavelle-cli COMMAND [ARGUMENTS]\n"
           "       tavelle-cli COMMAND --help   the command's input, limits and an example\n"
           "       tavelle-cli --version\n\ncommands:\n";
    for (const Command& command : commands)
        out << "  " << command.name << ' ' << command.summary << '\n';
}

bool isHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

int version() {
    std::cout << "tavelle-cli " << TAVELLE_VERSION << '\n';
    return 0;
}

int run(int argc, char** argv) {
    if (argc < 2 || isHelp(argv[1])) {
        // Help that was asked for is a result: standard output, status 0. A call without arguments
        // is a usage error: standard error, status 2.
        usage(argc < 2 ? std::cerr : std::cout);
        return argc < 2 ? 2 : 0;
    }
    if (std::string_view(argv[1]) == "--version")
        return version();
    for (const Command& command : commands) {
        if (std::string_view(argv[1]) != command.name)
            continue;
        // Recognized only as the sole argument after the command; in a longer list --help is
        // passed on to the command itself.
        if (argc == 3 && isHelp(argv[2])) {
            std::cout << tavelle::cli::commandHelp(command.name).value_or(command.summary);
            return 0;
        }
        if (argc == 3 && std::string_view(argv[2]) == "--version")
            return version();
        // Skips the program and command names: "tavelle-cli rules check -" passes {"check", "-"}.
        tavelle::cli::Invocation invocation{
            {argv + 2, argv + argc}, std::cin, std::cout, std::cerr};
        return command.run(invocation);
    }
    std::cerr << "tavelle-cli: unknown command \"" << argv[1] << "\"\n";
    usage(std::cerr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the first use of the streams; afterwards they no longer share buffering
    // with C stdio.
    std::ios::sync_with_stdio(false);
    // Whatever goes wrong ends in a message and status 1, never in an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Answers written so far go out before the message. This handler has to stand before the
        // std::exception one, which would also catch bad_alloc.
        std::cout.flush();
        std::cerr << "tavelle-cli: out of memory\n";
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "tavelle-cli: " << error.what() << '\n';
    }
    return 1;
}
