#pragma once

#include "app/AppDirectory.h"
#include "app/DesktopEntryIndex.h"
#include "app/X11Windows.h"
#include "typing/AppLookup.h"

#include <memory>

namespace tavelle {

// Installed applications from their desktop entries; running ones from the window manager's
// client list: normal windows that appear in the taskbar, mapped to their applications.
class WorkspaceAppDirectory final : public AppDirectory {
public:
    WorkspaceAppDirectory(AppLookup& apps, DesktopEntryIndex entries,
                          std::unique_ptr<X11Windows> windows);
    // The desktop entries of the XDG data folders and the display of $DISPLAY.
    explicit WorkspaceAppDirectory(AppLookup& apps);

    std::optional<std::string> displayName(const std::string& bundleID) override;
    std::vector<AppEntry> runningApps() override;

    // Without Tavelle, without duplicates, sorted by name as people sort (numbers by value,
    // letter case ignored).
    static std::vector<AppEntry> listed(std::vector<AppInfo> apps);

private:
    AppLookup& apps_;
    DesktopEntryIndex entries_;
    std::unique_ptr<X11Windows> windows_;
};

} // namespace tavelle
