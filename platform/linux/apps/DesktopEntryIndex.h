#pragma once

#include "platform/linux/apps/DesktopEntry.h"

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavelle {

// The installed desktop entries: their files by desktop id, and the entries that start each
// program by its real path and by its file name. Read on the first lookup or when asked;
// a refresh reads them again on a thread of its own, so that a key press never waits for
// the folders to be walked.
class DesktopEntryIndex {
public:
    // An entry that starts a program, as the index keeps it.
    struct Starter {
        std::string id;
        std::vector<std::string> arguments; // what its Exec passes the program
        bool visible = true;
        bool settings = false; // in the Settings category
    };

    // applications/ folders are searched under dataDirs, earlier ones first; a refresh reads
    // the entries again once the last reading is refreshAfter old.
    DesktopEntryIndex(std::vector<std::string> dataDirs,
                      std::chrono::steady_clock::duration refreshAfter);

    // Reads the installed entries now.
    void read();
    // Once the last reading is `refreshAfter` old, reads the entries again on a thread of its
    // own, and takes the new index in on a later call when it is ready.
    void refresh();
    // Waits for a reading refresh started and takes it in.
    void finishRefresh();
    // A reading refresh started is not taken in yet.
    bool isRefreshing() const { return reading_.valid(); }
    // Where a watch of the folders says when to read again, readings need no minimum age.
    void setRefreshAfter(std::chrono::steady_clock::duration age) { refreshAfter_ = age; }

    // The parsed entry file with that id; none when no safe id names one or it is unreadable.
    std::optional<DesktopEntry> entry(const std::string& id);
    // The entries that start the program at that real path, or with that file name.
    const std::vector<Starter>* startersAt(const std::string& realPath);
    const std::vector<Starter>* startersNamed(const std::string& fileName);

    // $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
    static std::vector<std::string> defaultDataDirs();
    // The installed desktop entries as (id, path), in search order, each id once (the first
    // data directory wins); only safe ids.
    static std::vector<std::pair<std::string, std::string>>
    entryFiles(const std::vector<std::string>& dataDirs);
    // The path with links resolved, as the index keys programs; the path itself when it
    // does not resolve.
    static std::string realPath(const std::string& path);

private:
    struct Maps {
        std::unordered_map<std::string, std::string> idPaths;         // desktop id -> file path
        std::unordered_map<std::string, std::vector<Starter>> byPath; // real path -> entries
        std::unordered_map<std::string, std::vector<Starter>> byName; // file name -> entries
    };
    static Maps readMaps(const std::vector<std::string>& dataDirs);
    void take(Maps maps);
    void readOnce();

    std::vector<std::string> dataDirs_;
    std::chrono::steady_clock::duration refreshAfter_;
    bool read_ = false;
    std::chrono::steady_clock::time_point readAt_;
    Maps maps_;
    std::future<Maps> reading_; // a refresh under way
};

} // namespace tavelle
