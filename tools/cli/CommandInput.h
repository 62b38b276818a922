#pragma once

#include <cstddef>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <string>

namespace tavelle::cli {

// The limits of what a command reads (documented in README and in each command's --help).
// One JSON line of decide, detect and resolve, and one record of convert --each-line:
inline constexpr size_t maximumLineBytes = 1024 * 1024;
// The whole text of convert without --each-line:
inline constexpr size_t maximumTextBytes = 4 * 1024 * 1024;
// A record over the line limit is skipped up to this many bytes; past them reading stops.
inline constexpr size_t maximumSkippedBytes = 64 * 1024 * 1024;

// What a command reads: a named file, or standard input for "-" or no name. A folder, a
// missing or unreadable file is refused with a message that names it.
class CommandInput {
public:
    // Opening failed: the message for the user.
    static std::optional<std::string> open(const std::string& path, std::istream& standardInput,
                                           CommandInput& input);

    std::istream& stream() { return file_.is_open() ? file_ : *standard_; }
    // "FILE", or "standard input", for messages.
    const std::string& name() const { return name_; }

    enum class Status { ok, tooLarge, failed };
    // All of the input, at most limit bytes; tooLarge when there is more (what was read is
    // dropped), failed when reading broke off.
    Status readAll(size_t limit, std::string& text);

    enum class Record { read, tooLong, end, failed };
    // The next record up to the end byte (not included). A record over limit is tooLong as
    // soon as it crosses the limit, and is skipped to its end by the next call, never held.
    // number() counts the records read so far, the too long included.
    Record next(char end, size_t limit, std::string& record);
    size_t number() const { return number_; }

    // Why reading failed, for messages.
    const std::string& failure() const { return failure_; }

private:
    std::ifstream file_;
    std::istream* standard_ = nullptr;
    std::string name_;
    std::string failure_;
    size_t number_ = 0;
    bool skipping_ = false;
};

} // namespace tavelle::cli
