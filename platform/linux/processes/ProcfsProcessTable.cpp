#include "platform/linux/processes/ProcfsProcessTable.h"

#include <array>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace tavelle {

namespace {

// Reads a small procfs file whole; nullopt when it cannot be opened.
std::optional<std::string> readSmallFile(const std::string& path, size_t limit = 4096) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    std::array<char, 1024> chunk;
    while (content.size() < limit) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        content.append(chunk.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

std::optional<std::string> readLink(const std::string& path) {
    std::array<char, 4096> target;
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size())
        return std::nullopt;
    return std::string(target.data(), static_cast<size_t>(length));
}

template <class Number> bool parseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<int32_t> pidFromName(const char* name) {
    int32_t pid = 0;
    if (!parseNumber(std::string_view(name), pid) || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace

bool ProcfsProcessTable::isPseudoTerminalDevice(uint64_t ttyNumber) {
    const uint64_t major = (ttyNumber >> 8) & 0xfff;
    return major >= 136 && major <= 143;
}

std::optional<ProcfsProcessTable::Stat> ProcfsProcessTable::parseStat(std::string_view line) {
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    Stat stat;
    if (!parseNumber(line.substr(0, open > 0 ? open - 1 : 0), stat.record.pid))
        return std::nullopt;
    stat.record.command = std::string(line.substr(open + 1, close - open - 1));

    // Fields after the command, numbered as in proc(5): 3 state, 4 ppid, 6 session,
    // 7 tty_nr, 22 starttime.
    std::array<std::string_view, 20> fields{};
    size_t count = 0;
    std::string_view rest = line.substr(close + 1);
    while (count < fields.size()) {
        const size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const size_t end = rest.find_first_of(" \n");
        fields[count++] = rest.substr(0, end);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    if (count < 20)
        return std::nullopt;
    int64_t tty = 0;
    if (!parseNumber(fields[1], stat.record.parent) ||
        !parseNumber(fields[3], stat.record.session) || !parseNumber(fields[4], tty) ||
        !parseNumber(fields[19], stat.startTime))
        return std::nullopt;
    stat.record.hasPseudoTerminal = tty > 0 && isPseudoTerminalDevice(static_cast<uint64_t>(tty));
    return stat;
}

std::optional<ProcfsProcessTable::Stat> ProcfsProcessTable::stat(int32_t pid) const {
    if (pid <= 0)
        return std::nullopt;
    const auto content = readSmallFile(root_ + "/" + std::to_string(pid) + "/stat");
    if (!content)
        return std::nullopt;
    return parseStat(*content);
}

std::optional<uint64_t> ProcfsProcessTable::startTime(int32_t pid) {
    if (auto parsed = stat(pid))
        return parsed->startTime;
    return std::nullopt;
}

bool ProcfsProcessTable::mapsLibrary(int32_t pid, std::string_view library) const {
    if (pid <= 0 || library.empty())
        return false;
    std::ifstream maps(root_ + "/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos &&
            std::string_view(line).substr(slash + 1).starts_with(library))
            return true;
    }
    return false;
}

std::optional<std::string> ProcfsProcessTable::executable(int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    auto path = readLink(root_ + "/" + std::to_string(pid) + "/exe");
    if (!path || path->empty() || (*path)[0] != '/')
        return std::nullopt;
    // An executable replaced on disk (an upgrade) still names its old path.
    constexpr std::string_view deleted = " (deleted)";
    if (path->ends_with(deleted))
        path->resize(path->size() - deleted.size());
    return path;
}

std::optional<std::vector<std::string>> ProcfsProcessTable::commandLine(int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    constexpr size_t limit = 64 * 1024;
    const auto content = readSmallFile(root_ + "/" + std::to_string(pid) + "/cmdline", limit);
    if (!content || content->empty())
        return std::nullopt; // a kernel thread, a zombie, or gone
    std::vector<std::string> arguments;
    std::string_view rest = *content;
    while (!rest.empty() && arguments.size() < 256) {
        const size_t end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return arguments;
}

std::optional<ProcessRecord> ProcfsProcessTable::process(int32_t pid) {
    if (auto parsed = stat(pid))
        return std::move(parsed->record);
    return std::nullopt;
}

std::optional<std::vector<ProcessRecord>> ProcfsProcessTable::processes() {
    DIR* directory = ::opendir(root_.c_str());
    if (!directory)
        return std::nullopt;
    std::vector<ProcessRecord> records;
    while (const dirent* entry = ::readdir(directory)) {
        const auto pid = pidFromName(entry->d_name);
        if (!pid)
            continue;
        // A process that ended between the listing and the read is simply left out.
        if (auto parsed = stat(*pid))
            records.push_back(std::move(parsed->record));
    }
    ::closedir(directory);
    return records;
}

std::optional<std::vector<ProcessRecord>> ProcfsProcessTable::children(int32_t pid) {
    if (pid <= 0)
        return std::nullopt;
    const std::string tasks = root_ + "/" + std::to_string(pid) + "/task";
    DIR* directory = ::opendir(tasks.c_str());
    if (!directory)
        return std::nullopt;
    std::vector<ProcessRecord> found;
    bool listed = false;
    while (const dirent* entry = ::readdir(directory)) {
        if (!pidFromName(entry->d_name))
            continue;
        std::ifstream list(tasks + "/" + entry->d_name + "/children");
        if (!list)
            continue;
        listed = true;
        for (int32_t child = 0; list >> child;)
            // A child that ended meanwhile is left out.
            if (auto parsed = stat(child); parsed && parsed->record.parent == pid)
                found.push_back(std::move(parsed->record));
    }
    ::closedir(directory);
    if (!listed)
        return ProcessTable::children(pid);
    return found;
}

bool ProcfsProcessTable::holdsPseudoTerminalMaster(int32_t pid) {
    if (pid <= 0)
        return false;
    const std::string fds = root_ + "/" + std::to_string(pid) + "/fd";
    DIR* directory = ::opendir(fds.c_str());
    if (!directory)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        const auto target = readLink(fds + "/" + entry->d_name);
        // Opened through /dev/ptmx, or through the devpts instance's own ptmx node.
        if (target && (*target == "/dev/ptmx" || *target == "/dev/pts/ptmx")) {
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

} // namespace tavelle
