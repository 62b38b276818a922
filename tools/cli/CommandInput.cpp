#include "tools/cli/CommandInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelle::cli {

namespace {

std::string systemError(int error) {
    return std::strerror(error);
}

} // namespace

std::optional<std::string> CommandInput::open(const std::string& path, std::istream& standardInput,
                                              CommandInput& input) {
    input.standard_ = &standardInput;
    if (path.empty() || path == "-") {
        input.name_ = "standard input";
        return std::nullopt;
    }
    input.name_ = path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "cannot read " + path + ": " + systemError(errno);
    if (S_ISDIR(info.st_mode))
        return path + " is a folder; give a file";
    // Opened once by hand for the reason a refusal has; the stream does not keep errno.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return "cannot read " + path + ": " + systemError(errno);
    ::close(fd);
    input.file_.open(path, std::ios::binary);
    if (!input.file_)
        return "cannot read " + path;
    return std::nullopt;
}

CommandInput::Status CommandInput::readAll(size_t limit, std::string& text) {
    text.clear();
    std::streambuf* buffer = stream().rdbuf();
    char chunk[64 * 1024];
    try {
        for (;;) {
            errno = 0;
            const std::streamsize got = buffer->sgetn(chunk, sizeof chunk);
            if (got <= 0)
                return Status::ok;
            if (text.size() + size_t(got) > limit) {
                text.clear();
                text.shrink_to_fit();
                return Status::tooLarge;
            }
            text.append(chunk, size_t(got));
        }
    } catch (const std::exception&) {
        // The file buffer throws on a read error, whatever the stream's exception mask.
        failure_ = systemError(errno ? errno : EIO);
        text.clear();
        return Status::failed;
    }
}

CommandInput::Record CommandInput::next(char end, size_t limit, std::string& record) {
    record.clear();
    std::streambuf* buffer = stream().rdbuf();
    constexpr int endOfInput = std::char_traits<char>::eof();
    try {
        // The rest of a record found too long, without keeping it; an input that never ends
        // its record (a device, a stream without line breaks) stops the reading.
        for (size_t skipped = 0; skipping_; ++skipped) {
            if (skipped == maximumSkippedBytes) {
                failure_ = "a record goes on for more than " + std::to_string(maximumSkippedBytes) +
                           " bytes; reading stopped";
                return Record::failed;
            }
            errno = 0;
            const int c = buffer->sbumpc();
            if (c == endOfInput)
                return Record::end;
            skipping_ = char(c) != end;
        }
        for (bool any = false;;) {
            errno = 0;
            const int c = buffer->sbumpc();
            if (c == endOfInput) {
                if (!any)
                    return Record::end;
                break;
            }
            any = true;
            if (char(c) == end)
                break;
            if (record.size() == limit) {
                // Said at once, so that even an input without end gets its answer.
                record.clear();
                record.shrink_to_fit();
                skipping_ = true;
                ++number_;
                return Record::tooLong;
            }
            record.push_back(char(c));
        }
    } catch (const std::exception&) {
        failure_ = systemError(errno ? errno : EIO);
        record.clear();
        return Record::failed;
    }
    ++number_;
    return Record::read;
}

} // namespace tavelle::cli
