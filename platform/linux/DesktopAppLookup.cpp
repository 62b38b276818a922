/*
 * Finds the desktop application a process belongs to by matching it with .desktop entries.
 * appFor() tries the Flatpak id, then the unit names in the cgroup path, then the executables of
 * the process and its ancestors, and at last names the bare pid. Entries are found through an
 * index by id, path and program name, built on first need or by a background read whose result a
 * later refreshEntries() or finishRefresh() call puts in place. The index keeps file paths, and
 * entryForId() reads the entry itself afresh.
 */
#include "platform/linux/DesktopAppLookup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace tavelle {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readFile(const fs::path& path, size_t limit) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Asks for one byte more than allowed, so a longer file shows itself by filling the buffer. A
    // size query would not do, as files under /proc report 0.
    std::string content(limit + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // A short read sets the stream's fail state but is the normal case; gcount() tells what
    // arrived.
    content.resize(static_cast<size_t>(in.gcount()));
    if (content.size() > limit)
        return std::nullopt;
    return content;
}

std::vector<std::string> splitPaths(const char* value) {
    std::vector<std::string> paths;
    std::stringstream list(value ? value : "");
    // Empty and relative parts are dropped: "/a::b:/c" gives "/a" and "/c".
    for (std::string path; std::getline(list, path, ':');)
        if (!path.empty() && path[0] == '/')
            paths.push_back(path);
    return paths;
}

std::string realPath(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    // A path that cannot be resolved is kept as it is, so its file name can still be looked up.
    return error ? path : resolved.string();
}

// Undoes systemd's unit-name escaping (\x2d for '-').
std::string unescapeUnit(std::string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the "x"; a sequence cut short is copied as plain text.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const std::string hex(text.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            // Both characters must be used up by the number, and a zero is refused so that no NUL
            // enters the name.
            if (end == hex.c_str() + 2 && value > 0) {
                result += static_cast<char>(value);
                // Together with the loop's own step this passes the four characters of "\x2d".
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

} // namespace

DesktopAppLookup::DesktopAppLookup(ProcessTable& processes, Options options)
    : processes_(processes), options_(std::move(options)) {}

std::vector<std::string> DesktopAppLookup::defaultDataDirs() {
    // The order matters: entryFiles() keeps the first file of an id, so the user's own entry hides
    // the system's.
    std::vector<std::string> dirs;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && home[0] == '/')
        dirs.push_back(home);
    else if (const char* user = std::getenv("HOME"); user && user[0] == '/')
        dirs.push_back(std::string(user) + "/.local/share");
    const char* system = std::getenv("XDG_DATA_DIRS");
    auto more = splitPaths(system && system[0] ? system : "/usr/local/share:/usr/share");
    dirs.insert(dirs.end(), more.begin(), more.end());
    return dirs;
}

std::vector<std::string> DesktopAppLookup::defaultLocales() {
    // The first variable with a value decides alone; the others are not added as fallbacks.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && value[0])
            return {value};
    return {};
}

bool DesktopAppLookup::isSafeId(std::string_view id) {
    // An id may come from a unit name or a sandbox's info file. No leading dot and, below, no
    // slash means that it cannot pass for a path.
    if (id.empty() || id.size() > 255 || id[0] == '.' || id[0] == '-')
        return false;
    for (const char c : id) {
        // Plain ranges rather than isalnum(), whose answer depends on the locale.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '+';
        if (!ok)
            return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>>
DesktopAppLookup::entryFiles(const std::vector<std::string>& dataDirs) {
    std::vector<std::pair<std::string, std::string>> files;
    std::set<std::string> seen;
    for (const std::string& dir : dataDirs) {
        const fs::path root = fs::path(dir) / "applications";
        std::error_code error;
        if (!fs::is_directory(root, error))
            continue;
        fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied,
                                              error);
        // An error from increment() ends the walk of this directory only; the next has an error of
        // its own.
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            // Files directly in applications have depth 0, so a/b/c/d/x.desktop, at depth 4, is
            // the deepest taken.
            if (walk.depth() > 4) {
                walk.disable_recursion_pending();
                continue;
            }
            const fs::path& path = walk->path();
            if (path.extension() != ".desktop" || !walk->is_regular_file(error))
                continue;
            // The id of applications/kde/foo.desktop is kde-foo.
            std::string id = fs::relative(path, root, error).replace_extension().string();
            for (char& c : id)
                if (c == '/')
                    c = '-';
            // insert() reports false for an id already seen, from an earlier directory or from
            // kde-foo.desktop beside kde/foo.desktop.
            if (isSafeId(id) && seen.insert(id).second)
                files.emplace_back(std::move(id), path.string());
        }
    }
    return files;
}

std::vector<std::string> DesktopAppLookup::idCandidatesFromUnit(std::string_view unit) {
    // For "app-gnome-org.example.Maps-1234.scope" the prefix, the ending and "-1234" go, and the
    // candidates are "org.example.Maps", then "gnome-org.example.Maps".
    std::string_view name = unit;
    if (!name.starts_with("app-"))
        return {};
    name.remove_prefix(4);
    if (name.ends_with(".scope")) {
        name.remove_suffix(6);
        const size_t dash = name.rfind('-'); // the random suffix
        if (dash == std::string_view::npos)
            return {};
        name = name.substr(0, dash);
    } else if (name.ends_with(".service")) {
        name.remove_suffix(8);
        if (const size_t at = name.find('@'); at != std::string_view::npos)
            name = name.substr(0, at);
    } else {
        return {};
    }
    // The launcher part is optional and has no escaped dashes; try with and without it.
    std::vector<std::string> candidates;
    // Unescaping waits until the name is split, or an escaped dash would pass for the one after
    // the launcher: "gnome-my\x2dapp" gives "my-app" and "gnome-my-app".
    auto add = [&](std::string_view part) {
        std::string id = unescapeUnit(part);
        if (isSafeId(id))
            candidates.push_back(std::move(id));
    };
    if (const size_t dash = name.find('-'); dash != std::string_view::npos)
        add(name.substr(dash + 1));
    add(name);
    return candidates;
}

std::optional<std::string> DesktopAppLookup::flatpakIdFromInfo(std::string_view info) {
    // A name= line counts only inside [Application]; the same key in another group is passed over.
    bool inApplication = false;
    std::istringstream lines{std::string(info)};
    for (std::string line; std::getline(lines, line);) {
        // getline() leaves the "\r" of a CRLF ending, which would spoil both the group comparison
        // and the id.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inApplication = line == "[Application]";
            continue;
        }
        if (inApplication && line.starts_with("name=")) {
            std::string id = line.substr(5);
            if (isSafeId(id))
                return id;
            // An unusable name ends the search; no later line is tried.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void DesktopAppLookup::indexEntries() {
    // Letting go of a std::async future waits for its task, so an older background read cannot
    // replace this index afterwards.
    reading_ = {};
    indexedAt_ = std::chrono::steady_clock::now();
    takeIndex(readIndex(options_.dataDirs));
}

void DesktopAppLookup::refreshEntries() {
    if (reading_.valid()) {
        // A zero wait only polls, so the caller is not held up by a running read. The call that
        // finds it ready takes the result and starts no new one.
        if (reading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            takeIndex(reading_.get());
        return;
    }
    // Without an index the age does not matter and a read starts at once.
    if (indexed_ && std::chrono::steady_clock::now() - indexedAt_ < options_.refreshAfter)
        return;
    // The age runs from the start of the read, so files changed during it are seen after one
    // refresh interval at most plus the next read.
    indexedAt_ = std::chrono::steady_clock::now();
    // The task gets its own copy of the directories and returns a new Index, so it shares no
    // member with the lookups that go on meanwhile.
    reading_ = std::async(std::launch::async, readIndex, options_.dataDirs);
}

void DesktopAppLookup::finishRefresh() {
    // Waits for a read under way and does nothing when there is none.
    if (reading_.valid())
        takeIndex(reading_.get());
}

void DesktopAppLookup::takeIndex(Index index) {
    // Set for an empty index too, or each lookup on a system without entries would read the
    // directories again.
    indexed_ = true;
    idPaths_ = std::move(index.idPaths);
    byPath_ = std::move(index.byPath);
    byName_ = std::move(index.byName);
}

DesktopAppLookup::Index DesktopAppLookup::readIndex(const std::vector<std::string>& dataDirs) {
    Index index;
    const auto ordered = entryFiles(dataDirs);
    const std::vector<std::string> searchPath = splitPaths(std::getenv("PATH"));
    for (const auto& [id, path] : ordered) {
        // Recorded before the file is parsed, so hidden entries and those that are not
        // applications can still be found by id, though not by program.
        index.idPaths[id] = path;
        const auto content = readFile(path, DesktopEntry::sizeLimit);
        if (!content)
            continue;
        const auto entry = DesktopEntry::parse(*content);
        if (!entry || entry->type != "Application" || entry->hidden)
            continue;
        // An entry with noDisplay stays in the index and only ranks lower in bestStarter().
        Starter starter{id, DesktopEntry::arguments(entry->exec), !entry->noDisplay,
                        std::ranges::find(entry->categories, "Settings") !=
                            entry->categories.end()};
        // Sets, because tryExec and exec often name the same program, and the starter should be
        // listed once under each key.
        std::set<std::string> paths, names;
        for (const std::string* command : {&entry->tryExec, &entry->exec}) {
            auto program = DesktopEntry::program(*command);
            if (!program)
                continue;
            std::string resolved;
            // An absolute path is resolved directly and a bare name through PATH, first hit first.
            // A relative path with a slash matches neither case and is skipped.
            if ((*program)[0] == '/') {
                resolved = realPath(*program);
            } else if (program->find('/') == std::string::npos) {
                for (const std::string& dir : searchPath) {
                    std::error_code error;
                    const fs::path candidate = fs::path(dir) / *program;
                    if (fs::exists(candidate, error)) {
                        resolved = realPath(candidate.string());
                        break;
                    }
                }
            }
            // A program that is not installed is left out by name as well, so it cannot claim a
            // process.
            if (resolved.empty())
                continue;
            // By its own name and by the name of what it links to (libreoffice -> soffice).
            paths.insert(resolved);
            names.insert(fs::path(*program).filename().string());
            names.insert(fs::path(resolved).filename().string());
        }
        for (const std::string& resolved : paths)
            index.byPath[resolved].push_back(starter);
        for (const std::string& name : names)
            index.byName[name].push_back(starter);
    }
    return index;
}

std::optional<std::string> DesktopAppLookup::unwrapped(const std::string& executable) {
    const fs::path path(executable);
    const std::string name = path.filename().string();
    // Takes off one suffix at most: "/opt/foo/foo-bin" gives "/opt/foo/foo". A name that is
    // nothing but the suffix stays, as no name would be left.
    for (const std::string_view suffix : {".bin", "-bin", ".real", "-real", ".wrapped", "-wrapped"})
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return (path.parent_path() / name.substr(0, name.size() - suffix.size())).string();
    return std::nullopt;
}

const DesktopAppLookup::Starter*
DesktopAppLookup::bestStarter(const std::vector<Starter>& starters,
                              const std::vector<std::string>& commandLine) {
    // How well an entry fits: all its arguments among the process's (the more the better),
    // then visible, then not a settings entry. An entry that passes an argument the process
    // lacks did not start it (an interpreter's entry names one script, not every one).
    auto fit = [&](const Starter& starter) -> std::optional<std::tuple<int, bool, bool>> {
        // Negated so that fewer arguments score higher: an entry with none gets 0 and beats one
        // with two, at -2.
        int arguments = -static_cast<int>(starter.arguments.size()); // unknown: the fewest
        // The first element is the program itself, so the search starts behind it; the check for
        // empty also keeps begin() + 1 valid.
        if (!commandLine.empty()) {
            for (const std::string& argument : starter.arguments)
                if (std::find(commandLine.begin() + 1, commandLine.end(), argument) ==
                    commandLine.end())
                    return std::nullopt;
            arguments = static_cast<int>(starter.arguments.size());
        }
        // Tuples compare from left to right, so visibility counts only between entries with
        // equally many arguments, and the settings mark only after that.
        return std::tuple(arguments, starter.visible, !starter.settings);
    };
    const Starter* best = nullptr;
    std::optional<std::tuple<int, bool, bool>> bestFit;
    // Only a strictly better score replaces the best, so on a tie the entry from the earlier data
    // directory stays.
    for (const Starter& starter : starters)
        if (auto score = fit(starter); score && (!bestFit || *score > *bestFit)) {
            best = &starter;
            bestFit = score;
        }
    return best;
}

std::optional<DesktopAppLookup::Found> DesktopAppLookup::entryForId(const std::string& id) {
    if (!isSafeId(id))
        return std::nullopt;
    if (!indexed_)
        indexEntries();
    const auto path = idPaths_.find(id);
    if (path == idPaths_.end())
        return std::nullopt;
    // Read afresh, so an edited entry shows without a new index, and a file deleted since then
    // gives nullopt.
    const auto content = readFile(path->second, DesktopEntry::sizeLimit);
    if (!content)
        return std::nullopt;
    auto entry = DesktopEntry::parse(*content);
    if (!entry)
        return std::nullopt;
    return Found{id, std::move(entry).value()};
}

const std::vector<DesktopAppLookup::Starter>*
DesktopAppLookup::startersOf(const std::string& executable) {
    auto find = [&]() -> const std::vector<Starter>* {
        std::string resolved = realPath(executable);
        if (auto found = byPath_.find(resolved); found != byPath_.end())
            return &found->second;
        // Wrapper scripts often start a renamed binary: for a process running "foo-bin", the entry
        // may name "foo" beside it.
        if (auto plain = unwrapped(resolved)) {
            if (auto found = byPath_.find(realPath(*plain)); found != byPath_.end())
                return &found->second;
            // Even when the path is unknown, the search by name below uses the name without the
            // suffix.
            resolved = *plain;
        }
        if (auto found = byName_.find(fs::path(resolved).filename().string());
            found != byName_.end())
            return &found->second;
        return nullptr;
    };
    if (!indexed_)
        indexEntries();
    // The pointer leads into the index maps and holds only until takeIndex() replaces them.
    return find();
}

std::optional<DesktopAppLookup::Found> DesktopAppLookup::entryForProcess(int32_t pid) {
    // A helper process is its program's: walk up while the parents run from the same folder.
    constexpr int ancestorLimit = 8;
    const auto executable = processes_.executable(pid);
    if (!executable)
        return std::nullopt;
    const fs::path folder = fs::path(*executable).parent_path();
    // Level 0 is the process itself, so at most nine are looked at, and the walk stops before pid
    // 1.
    for (int level = 0; level <= ancestorLimit && pid > 1; ++level) {
        const auto current = level == 0 ? executable : processes_.executable(pid);
        // A parent in another folder ends the walk, so a program in /opt/foo is not taken for the
        // shell in /usr/bin that started it.
        if (!current || fs::path(*current).parent_path() != folder)
            break;
        if (const auto* starters = startersOf(*current)) {
            const auto commandLine = processes_.commandLine(pid);
            // An unreadable command line is passed as empty, which bestStarter() treats as unknown
            // arguments rather than none.
            const Starter* starter =
                bestStarter(*starters, commandLine.value_or(std::vector<std::string>{}));
            if (auto found = starter ? entryForId(starter->id) : std::nullopt)
                return found;
        }
        const auto record = processes_.process(pid);
        // A process recorded as its own parent would only repeat the same step.
        if (!record || record->parent == pid)
            break;
        pid = record->parent;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopAppLookup::flatpakId(int32_t pid) const {
    // The root link in /proc shows the file system as the process sees it, and Flatpak puts this
    // file at the root of its sandboxes.
    const auto info =
        readFile(options_.procRoot + "/" + std::to_string(pid) + "/root/.flatpak-info", 64 * 1024);
    if (!info)
        return std::nullopt;
    return flatpakIdFromInfo(*info);
}

std::optional<DesktopAppLookup::Found> DesktopAppLookup::entryFromCgroup(int32_t pid) {
    const auto cgroup =
        readFile(options_.procRoot + "/" + std::to_string(pid) + "/cgroup", 64 * 1024);
    if (!cgroup)
        return std::nullopt;
    std::istringstream lines(*cgroup);
    for (std::string line; std::getline(lines, line);) {
        // Walk the path from the innermost unit outwards.
        const size_t colon = line.rfind(':');
        // Lines read like "0::/user.slice/app-foo-12.scope"; the path follows the last colon.
        std::string_view path =
            std::string_view(line).substr(colon == std::string::npos ? 0 : colon + 1);
        // A process may sit in a group below its unit: for "/app-foo-12.scope/sub", "sub" yields
        // no candidates and the scope is tried next. The leading slash leaves an empty path, which
        // ends the loop.
        while (!path.empty()) {
            const size_t slash = path.rfind('/');
            const std::string_view unit =
                path.substr(slash == std::string_view::npos ? 0 : slash + 1);
            for (const std::string& id : idCandidatesFromUnit(unit))
                if (auto found = entryForId(id))
                    return found;
            if (slash == std::string_view::npos)
                break;
            path = path.substr(0, slash);
        }
    }
    return std::nullopt;
}

AppInfo DesktopAppLookup::infoFor(const Found& found) const {
    std::string name = found.entry.localizedName(options_.locales);
    // An entry without a usable name is shown by its id.
    return AppInfo{found.id, name.empty() ? found.id : std::move(name)};
}

std::optional<std::string> DesktopAppLookup::displayName(const std::string& id) {
    const auto found = entryForId(id);
    // Unlike infoFor(), this gives nothing for a hidden or nameless entry, so the caller can tell
    // that there is no name to show.
    if (!found || found->entry.hidden)
        return std::nullopt;
    std::string name = found->entry.localizedName(options_.locales);
    if (name.empty())
        return std::nullopt;
    return name;
}

AppInfo DesktopAppLookup::appFor(int32_t pid) {
    if (pid > 0) {
        if (auto id = flatpakId(pid)) {
            if (auto found = entryForId(*id))
                return infoFor(*found);
            // The sandbox has stated its id, so it stands even without an entry, and the weaker
            // clues are not tried.
            return AppInfo{*id, *id};
        }
        if (auto found = entryFromCgroup(pid))
            return infoFor(*found);
        if (auto found = entryForProcess(pid))
            return infoFor(*found);
    }
    // Also the answer for a pid of 0 or below, for which nothing is looked up.
    return AppInfo{std::nullopt, "pid " + std::to_string(pid)};
}

} // namespace tavelle
