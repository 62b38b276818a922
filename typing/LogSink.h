#pragma once

#include <string_view>

namespace tavelle {

// Where the pipeline's debug lines go (the journal on Linux). Lines name counts, codes and
// names only, never typed text.
class LogSink {
public:
    virtual ~LogSink() = default;
    // category: "KeyTap", "Decision" or "Settings".
    virtual void write(std::string_view category, std::string_view line) = 0;
};

} // namespace tavelle
