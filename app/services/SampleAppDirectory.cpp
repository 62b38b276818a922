#include "app/services/AppDirectory.h"

namespace tavelle {

const std::vector<AppEntry>& SampleAppDirectory::sampleApps() {
    static const std::vector<AppEntry> apps{
        {"com.example.Mail", "Sample Mail"},
        {"com.example.Notes", "Sample Notes"},
        {"com.example.Terminal", "Sample Terminal"},
    };
    return apps;
}

std::optional<std::string> SampleAppDirectory::displayName(const std::string& appID) {
    for (const AppEntry& app : sampleApps())
        if (app.desktopID == appID)
            return app.name;
    return std::nullopt;
}

} // namespace tavelle
