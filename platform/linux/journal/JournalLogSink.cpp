#include "platform/linux/journal/JournalLogSink.h"

#include <string>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace tavelle {

JournalLogSink::JournalLogSink()
    : journal_(::access("/run/systemd/journal/socket", W_OK) == 0), stream_(stderr) {}

void JournalLogSink::write(std::string_view category, std::string_view line) {
    const std::string message(line), field(category);
    if (journal_ &&
        sd_journal_send("MESSAGE=%s", message.c_str(), "PRIORITY=%d", 6, "SYSLOG_IDENTIFIER=%s",
                        identifier, "TAVELLE_CATEGORY=%s", field.c_str(), nullptr) >= 0)
        return;
    std::fprintf(stream_, "%s[%s]: %s\n", identifier, field.c_str(), message.c_str());
    std::fflush(stream_);
}

} // namespace tavelle
