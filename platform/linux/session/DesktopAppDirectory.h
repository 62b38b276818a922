#pragma once

#include "app/services/AppDirectory.h"
#include "platform/linux/DesktopAppLookup.h"
#include "platform/linux/x11/X11Windows.h"

#include <functional>
#include <memory>

namespace tavelle {

// Installed applications from their desktop entries (names from the key tap's own index of
// them, the menu's list read anew each time); running
// ones from the window manager's client list: normal windows that appear in the taskbar, mapped
// to their applications.
class DesktopAppDirectory final : public AppDirectory {
public:
    using NameLookup = std::function<std::optional<std::string>(const std::string& id)>;

    DesktopAppDirectory(AppLookup& apps, NameLookup names, std::unique_ptr<X11Windows> windows,
                        std::vector<std::string> dataDirs = DesktopEntryIndex::defaultDataDirs());
    // The names of the lookup's own index of desktop entries and the display of $DISPLAY.
    explicit DesktopAppDirectory(DesktopAppLookup& apps);

    std::optional<std::string> displayName(const std::string& desktopID) override;
    std::vector<AppEntry> runningApps() override;
    // The visible application entries of the data folders (not NoDisplay, not Hidden), by
    // their localized names.
    std::vector<AppEntry> installedApps() override;

    // Without Tavelle, without duplicates, sorted by name as people sort (numbers by value,
    // letter case ignored).
    static std::vector<AppEntry> listed(std::vector<AppInfo> apps);

private:
    AppLookup& apps_;
    NameLookup names_;
    std::unique_ptr<X11Windows> windows_;
    std::vector<std::string> dataDirs_;
};

} // namespace tavelle
