#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tavelle::cli {

// What a sub-command gets: its arguments (after the sub-command's name) and the streams.
struct Invocation {
    std::vector<std::string> arguments;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Each returns the process exit status.
int runDecide(const Invocation& invocation);
int runConvert(const Invocation& invocation);
int runDetect(const Invocation& invocation);
int runResolve(const Invocation& invocation);
int runApp(const Invocation& invocation);
int runRules(const Invocation& invocation);
int runSettings(const Invocation& invocation);

} // namespace tavelle::cli
