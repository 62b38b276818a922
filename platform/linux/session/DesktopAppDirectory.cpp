#include "platform/linux/session/DesktopAppDirectory.h"

#include "app/services/NameOrder.h"
#include "app/state/AppIdentity.h"
#include "platform/linux/apps/DesktopEntry.h"
#include "platform/linux/session/X11ActiveAppObserver.h"

#include <QFile>
#include <unordered_set>

namespace tavelle {

DesktopAppDirectory::DesktopAppDirectory(AppLookup& apps, NameLookup names,
                                         std::unique_ptr<X11Windows> windows,
                                         std::vector<std::string> dataDirs)
    : apps_(apps), names_(std::move(names)), windows_(std::move(windows)),
      dataDirs_(std::move(dataDirs)) {}

DesktopAppDirectory::DesktopAppDirectory(DesktopAppLookup& apps)
    : DesktopAppDirectory(
          apps, [&apps](const std::string& id) { return apps.displayName(id); },
          X11Windows::connect()) {}

std::optional<std::string> DesktopAppDirectory::displayName(const std::string& desktopID) {
    return names_ ? names_(desktopID) : std::nullopt;
}

std::vector<AppEntry> DesktopAppDirectory::runningApps() {
    if (!windows_ || windows_->isBroken())
        return {};
    std::vector<AppInfo> apps;
    for (auto window : windows_->clientList()) {
        if (!windows_->isRegularAppWindow(window))
            continue;
        if (auto pid = windows_->pid(window))
            apps.push_back(X11ActiveAppObserver::appInfoFor(*pid, apps_));
    }
    return listed(std::move(apps));
}

std::vector<AppEntry> DesktopAppDirectory::installedApps() {
    const auto locales = DesktopAppLookup::defaultLocales();
    std::vector<AppInfo> apps;
    for (const auto& [id, path] : DesktopEntryIndex::entryFiles(dataDirs_)) {
        QFile file(QString::fromStdString(path));
        if (file.size() > qint64(DesktopEntry::sizeLimit) || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.read(qint64(DesktopEntry::sizeLimit));
        const auto entry =
            DesktopEntry::parse(std::string_view(content.data(), size_t(content.size())));
        if (!entry || entry->type != "Application" || entry->noDisplay || entry->hidden)
            continue;
        const std::string name = entry->localizedName(locales);
        if (!name.empty())
            apps.push_back(AppInfo{id, name});
    }
    return listed(std::move(apps));
}

std::vector<AppEntry> DesktopAppDirectory::listed(std::vector<AppInfo> apps) {
    std::vector<AppEntry> entries;
    std::unordered_set<AppEntry> seen;
    for (AppInfo& app : apps) {
        if (!app.desktopID || *app.desktopID == tavelleDesktopID)
            continue;
        AppEntry entry{*app.desktopID, app.name.empty() ? *app.desktopID : app.name};
        if (seen.insert(entry).second)
            entries.push_back(std::move(entry));
    }
    sortByName(entries, [](const AppEntry& entry) -> const std::string& { return entry.name; });
    return entries;
}

} // namespace tavelle
