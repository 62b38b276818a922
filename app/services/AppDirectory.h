#pragma once

#include "app/services/AppEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// Installed and running applications, for the Apps pane.
class AppDirectory {
public:
    virtual ~AppDirectory() = default;
    // The name of the installed application with that bundle identifier.
    virtual std::optional<std::string> displayName(const std::string& bundleID) = 0;
    // The running applications the user can add rules for, sorted by name.
    virtual std::vector<AppEntry> runningApps() = 0;
    // The installed applications the desktop's menu offers, sorted by name; read anew on
    // every call, so that nothing needs watching.
    virtual std::vector<AppEntry> installedApps() = 0;
};

// The substitute of launch scenarios: three fixed sample applications.
class SampleAppDirectory final : public AppDirectory {
public:
    static const std::vector<AppEntry>& sampleApps();
    std::optional<std::string> displayName(const std::string& bundleID) override;
    std::vector<AppEntry> runningApps() override { return sampleApps(); }
    std::vector<AppEntry> installedApps() override { return sampleApps(); }
};

} // namespace tavelle
