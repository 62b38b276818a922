#pragma once

#include "platform/linux/apps/DesktopEntryIndex.h"
#include "typing/AppLookup.h"
#include "typing/ProcessTable.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// The application of a process, by the freedesktop conventions: the Flatpak app id, the
// systemd scope an app launcher put it in, or the desktop entry that starts its executable
// (ExecutableMatch). The desktop entry id is the application's id. A process no entry starts
// is the application of the nearest ancestor with an executable in the same folder: helper
// processes are their program's.
class DesktopAppLookup final : public AppLookup {
public:
    struct Options {
        std::string procRoot = "/proc";
        // applications/ folders are searched under these, earlier ones first.
        std::vector<std::string> dataDirs = DesktopEntryIndex::defaultDataDirs();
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
    void indexEntries() { index_.read(); }
    // For a timer of the main loop, so that applications installed meanwhile are found: once
    // the last reading is `refreshAfter` old, reads the entries again on a thread of its own,
    // and takes the new index in on a later call when it is ready.
    void refreshEntries() { index_.refresh(); }
    // Waits for a reading refreshEntries started and takes it in.
    void finishRefresh() { index_.finishRefresh(); }
    // A reading refreshEntries started is not taken in yet.
    bool isRefreshing() const { return index_.isRefreshing(); }
    // Where a watch of the folders says when to read again, readings need no minimum age.
    void setRefreshAfter(std::chrono::steady_clock::duration age) { index_.setRefreshAfter(age); }

    // LC_ALL, LC_MESSAGES, LANG, whichever is set first.
    static std::vector<std::string> defaultLocales();

private:
    struct Found {
        std::string id;
        DesktopEntry entry;
    };
    std::optional<Found> entryForId(const std::string& id);
    std::optional<Found> entryForProcess(int32_t pid);
    std::optional<Found> entryFromLaunchUnit(int32_t pid);
    AppInfo infoFor(const Found& found) const;

    ProcessTable& processes_;
    std::string procRoot_;
    std::vector<std::string> locales_;
    DesktopEntryIndex index_;
};

} // namespace tavelle
