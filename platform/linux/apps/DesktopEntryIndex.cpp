#include "platform/linux/apps/DesktopEntryIndex.h"

#include "platform/linux/apps/BoundedFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace tavelle {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> splitPaths(const char* value) {
    std::vector<std::string> paths;
    std::stringstream list(value ? value : "");
    for (std::string path; std::getline(list, path, ':');)
        if (!path.empty() && path[0] == '/')
            paths.push_back(path);
    return paths;
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex(std::vector<std::string> dataDirs,
                                     std::chrono::steady_clock::duration refreshAfter)
    : dataDirs_(std::move(dataDirs)), refreshAfter_(refreshAfter) {}

std::vector<std::string> DesktopEntryIndex::defaultDataDirs() {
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

std::string DesktopEntryIndex::realPath(const std::string& path) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

std::vector<std::pair<std::string, std::string>>
DesktopEntryIndex::entryFiles(const std::vector<std::string>& dataDirs) {
    std::vector<std::pair<std::string, std::string>> files;
    std::set<std::string> seen;
    for (const std::string& dir : dataDirs) {
        const fs::path root = fs::path(dir) / "applications";
        std::error_code error;
        if (!fs::is_directory(root, error))
            continue;
        fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied,
                                              error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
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
            if (DesktopEntry::isSafeId(id) && seen.insert(id).second)
                files.emplace_back(std::move(id), path.string());
        }
    }
    return files;
}

void DesktopEntryIndex::read() {
    reading_ = {};
    readAt_ = std::chrono::steady_clock::now();
    take(readMaps(dataDirs_));
}

void DesktopEntryIndex::refresh() {
    if (reading_.valid()) {
        if (reading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            take(reading_.get());
        return;
    }
    if (read_ && std::chrono::steady_clock::now() - readAt_ < refreshAfter_)
        return;
    readAt_ = std::chrono::steady_clock::now();
    reading_ = std::async(std::launch::async, readMaps, dataDirs_);
}

void DesktopEntryIndex::finishRefresh() {
    if (reading_.valid())
        take(reading_.get());
}

void DesktopEntryIndex::take(Maps maps) {
    read_ = true;
    maps_ = std::move(maps);
}

void DesktopEntryIndex::readOnce() {
    if (!read_)
        read();
}

DesktopEntryIndex::Maps DesktopEntryIndex::readMaps(const std::vector<std::string>& dataDirs) {
    Maps maps;
    const auto ordered = entryFiles(dataDirs);
    const std::vector<std::string> searchPath = splitPaths(std::getenv("PATH"));
    for (const auto& [id, path] : ordered) {
        maps.idPaths[id] = path;
        const auto content = readBoundedFile(path, DesktopEntry::sizeLimit);
        if (!content)
            continue;
        const auto entry = DesktopEntry::parse(*content);
        if (!entry || entry->type != "Application" || entry->hidden)
            continue;
        Starter starter{id, DesktopEntry::arguments(entry->exec), !entry->noDisplay,
                        std::ranges::find(entry->categories, "Settings") !=
                            entry->categories.end()};
        std::set<std::string> paths, names;
        for (const std::string* command : {&entry->tryExec, &entry->exec}) {
            auto program = DesktopEntry::program(*command);
            if (!program)
                continue;
            std::string resolved;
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
            if (resolved.empty())
                continue;
            // By its own name and by the name of what it links to (libreoffice -> soffice).
            paths.insert(resolved);
            names.insert(fs::path(*program).filename().string());
            names.insert(fs::path(resolved).filename().string());
        }
        for (const std::string& resolved : paths)
            maps.byPath[resolved].push_back(starter);
        for (const std::string& name : names)
            maps.byName[name].push_back(starter);
    }
    return maps;
}

std::optional<DesktopEntry> DesktopEntryIndex::entry(const std::string& id) {
    if (!DesktopEntry::isSafeId(id))
        return std::nullopt;
    readOnce();
    const auto path = maps_.idPaths.find(id);
    if (path == maps_.idPaths.end())
        return std::nullopt;
    const auto content = readBoundedFile(path->second, DesktopEntry::sizeLimit);
    if (!content)
        return std::nullopt;
    auto entry = DesktopEntry::parse(*content);
    if (!entry)
        return std::nullopt;
    return std::move(entry).value();
}

const std::vector<DesktopEntryIndex::Starter>*
DesktopEntryIndex::startersAt(const std::string& realPath) {
    readOnce();
    const auto found = maps_.byPath.find(realPath);
    return found == maps_.byPath.end() ? nullptr : &found->second;
}

const std::vector<DesktopEntryIndex::Starter>*
DesktopEntryIndex::startersNamed(const std::string& fileName) {
    readOnce();
    const auto found = maps_.byName.find(fileName);
    return found == maps_.byName.end() ? nullptr : &found->second;
}

} // namespace tavelle
