#pragma once

#include "typing/LogSink.h"

#include <cstdio>

namespace tavelle {

// Debug lines to the systemd journal (identifier "tavelle", the category in
// TAVELLE_CATEGORY), or to standard error when no journal is reachable.
class JournalLogSink final : public LogSink {
public:
    static constexpr const char* identifier = "tavelle";

    JournalLogSink();
    // Always to the stream given; for tests and for a session without a journal.
    explicit JournalLogSink(std::FILE* stream) : journal_(false), stream_(stream) {}

    void write(std::string_view category, std::string_view line) override;
    bool usesJournal() const { return journal_; }

private:
    bool journal_;
    std::FILE* stream_;
};

} // namespace tavelle
