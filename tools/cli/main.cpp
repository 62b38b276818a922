// tavelle-cli: the decision core's command-line face.
#include "tools/cli/Commands.h"

#include <cstring>
#include <iostream>
#include <string_view>

namespace {

struct Command {
    const char* name;
    int (*run)(const tavelle::cli::Invocation&);
    const char* summary;
};

constexpr Command commands[] = {
    {"convert", tavelle::cli::runConvert,
     "[--language auto|de|en] [--each-line [-z]] [FILE]  retype a text through Tavelle"},
    {"decide", tavelle::cli::runDecide, "  JSON lines {typed, before, context} -> decisions"},
    {"app", tavelle::cli::runApp, "PID  the application of a process and whether it is a terminal"},
#ifdef TAVELLE_HAS_APP
    {"rules", tavelle::cli::runRules, "check FILE  the rules a rules file holds, or its problem"},
    {"settings", tavelle::cli::runSettings,
     "show [--suite NAME]  the stored detection settings and app rules"},
#endif
    {"detect", tavelle::cli::runDetect, "  JSON lines {text} -> language guesses"},
    {"resolve", tavelle::cli::runResolve,
     "  JSON lines {before, inputs, settings} -> resolved languages"},
};

void usage(std::ostream& out) {
    out << "usage: tavelle-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const Command& command : commands)
        out << "  " << command.name << ' ' << command.summary << '\n';
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(argc < 2 ? std::cerr : std::cout);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& command : commands) {
        if (std::string_view(argv[1]) == command.name) {
            tavelle::cli::Invocation invocation{
                {argv + 2, argv + argc}, std::cin, std::cout, std::cerr};
            return command.run(invocation);
        }
    }
    std::cerr << "tavelle-cli: unknown command \"" << argv[1] << "\"\n";
    usage(std::cerr);
    return 2;
}
