#pragma once

#include "platform/linux/DesktopEntry.h"
#include "typing/AppLookup.h"
#include "typing/ProcessTable.h"

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavelle {

// The application of a process, by the freedesktop conventions: the Flatpak app id, the
// systemd scope an app launcher put it in, or the desktop entry whose Exec or TryExec names
// its executable. The desktop entry id is the bundle identifier.
//
// Programs are often started through a wrapper (a script or a link named after the program)
// and run helper processes: an executable with a wrapper suffix (soffice.bin) stands for the
// one without, an executable no entry names exactly is matched by its file name, and a
// process no entry names is the application of the nearest ancestor with an executable in
// the same folder. Where several entries start the same program, the one whose Exec
// arguments the process was started with wins, then a visible one, then one outside the
// Settings category: xfce4-terminal is the terminal, not its preferences.
class DesktopAppLookup final : public AppLookup {
public:
    struct Options {
        std::string procRoot = "/proc";
        // applications/ folders are searched under these, earlier ones first.
        std::vector<std::string> dataDirs = defaultDataDirs();
        // For the localized Name, most preferred first.
        std::vector<std::string> locales = defaultLocales();
        // How old a reading of the entries may get before refreshEntries reads them again.
        std::chrono::steady_clock::duration refreshAfter = std::chrono::minutes(1);
    };

    DesktopAppLookup(ProcessTable& processes, Options options);
    explicit DesktopAppLookup(ProcessTable& processes) : DesktopAppLookup(processes, Options()) {}

    AppInfo appFor(int32_t pid) override;
    // The localized Name of the installed entry with that id, from the same index as the
    // lookups; none when no entry has the id, it is Hidden (removed) or has no name.
    std::optional<std::string> displayName(const std::string& id);
    // Reads the installed entries now rather than on the first lookup (a key press waits for
    // that). Lookups never read them again: a key press waits for every lookup.
    void indexEntries();
    // For a timer of the main loop, so that applications installed meanwhile are found: once
    // the last reading is `refreshAfter` old, reads the entries again on a thread of its own,
    // and takes the new index in on a later call when it is ready.
    void refreshEntries();
    // Waits for a reading refreshEntries started and takes it in.
    void finishRefresh();
    // A reading refreshEntries started is not taken in yet.
    bool isRefreshing() const { return reading_.valid(); }
    // Where a watch of the folders says when to read again, readings need no minimum age.
    void setRefreshAfter(std::chrono::steady_clock::duration age) { options_.refreshAfter = age; }

    // $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
    static std::vector<std::string> defaultDataDirs();
    // LC_ALL, LC_MESSAGES, LANG, whichever is set first.
    static std::vector<std::string> defaultLocales();
    // The app id of a systemd unit named by the app-launch convention,
    // app[-<launcher>]-<id>-<random>.scope or app[-<launcher>]-<id>@<random>.service.
    static std::vector<std::string> idCandidatesFromUnit(std::string_view unit);
    // The [Application] name of a .flatpak-info file.
    static std::optional<std::string> flatpakIdFromInfo(std::string_view info);
    // A desktop file id that can safely name a file: no path parts, no control characters.
    static bool isSafeId(std::string_view id);
    // The installed desktop entries as (id, path), in search order, each id once (the first
    // data directory wins); only safe ids.
    static std::vector<std::pair<std::string, std::string>>
    entryFiles(const std::vector<std::string>& dataDirs);

    // An entry that starts a program, as the index keeps it.
    struct Starter {
        std::string id;
        std::vector<std::string> arguments; // what its Exec passes the program
        bool visible = true;
        bool settings = false; // in the Settings category
    };
    // Of the entries that start a process's program, the one that started it most likely;
    // commandLine is the process's arguments, its own name first (empty when unknown);
    // null when every entry passes an argument the process was not started with.
    static const Starter* bestStarter(const std::vector<Starter>& starters,
                                      const std::vector<std::string>& commandLine);
    // The executable a wrapped one stands for: /x/soffice.bin -> /x/soffice; nullopt when
    // the name has no wrapper suffix.
    static std::optional<std::string> unwrapped(const std::string& executable);

private:
    struct Found {
        std::string id;
        DesktopEntry entry;
    };
    std::optional<Found> entryForId(const std::string& id);
    std::optional<Found> entryForProcess(int32_t pid);
    const std::vector<Starter>* startersOf(const std::string& executable);
    std::optional<std::string> flatpakId(int32_t pid) const;
    std::optional<Found> entryFromCgroup(int32_t pid);
    AppInfo infoFor(const Found& found) const;

    struct Index {
        std::unordered_map<std::string, std::string> idPaths;         // desktop id -> file path
        std::unordered_map<std::string, std::vector<Starter>> byPath; // real path -> entries
        std::unordered_map<std::string, std::vector<Starter>> byName; // file name -> entries
    };
    static Index readIndex(const std::vector<std::string>& dataDirs);
    void takeIndex(Index index);

    ProcessTable& processes_;
    Options options_;
    bool indexed_ = false;
    std::chrono::steady_clock::time_point indexedAt_;
    std::unordered_map<std::string, std::string> idPaths_;
    std::unordered_map<std::string, std::vector<Starter>> byPath_;
    std::unordered_map<std::string, std::vector<Starter>> byName_;
    std::future<Index> reading_; // a refresh under way
};

} // namespace tavelle
