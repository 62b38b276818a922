/*
 * Copies each line and its category into a list, in the order written, because the views passed in
 * may not outlive the call.
 */
#pragma once

#include "typing/LogSink.h"

#include <string>
#include <vector>

namespace tavelle {

// Keeps every line written.
class RecordingLogSink final : public LogSink {
public:
    struct Line {
        std::string category;
        std::string text;
        // Lets whole lines be compared with expected ones.
        bool operator==(const Line&) const = default;
    };
    void write(std::string_view category, std::string_view line) override {
        lines.push_back({std::string(category), std::string(line)});
    }
    std::vector<Line> lines;
};

} // namespace tavelle
