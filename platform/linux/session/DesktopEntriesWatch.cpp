#include "platform/linux/session/DesktopEntriesWatch.h"

#include <QDir>

namespace tavelle {

DesktopEntriesWatch::DesktopEntriesWatch(DesktopAppLookup& apps, std::vector<std::string> dataDirs,
                                         QObject* parent)
    : QObject(parent), apps_(apps), dataDirs_(std::move(dataDirs)) {
    apps_.setRefreshAfter({});
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    take_.setSingleShot(true);
    take_.setInterval(100);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DesktopEntriesWatch::changed);
    connect(&settle_, &QTimer::timeout, this, [this] {
        watchFolders();
        // A reading begun before the change may have missed it: the next one starts after it.
        if (apps_.isRefreshing()) {
            apps_.refreshEntries();
            if (apps_.isRefreshing()) {
                settle_.start();
                return;
            }
        }
        apps_.refreshEntries();
        takeIn();
    });
    connect(&take_, &QTimer::timeout, this, &DesktopEntriesWatch::takeIn);
    watchFolders();
}

void DesktopEntriesWatch::watchFolders() {
    QStringList folders;
    for (const std::string& dir : dataDirs_) {
        const QDir data(QString::fromStdString(dir));
        if (!data.exists())
            continue;
        const QDir applications(data.filePath(QStringLiteral("applications")));
        if (!applications.exists()) {
            folders << data.absolutePath();
            continue;
        }
        folders << applications.absolutePath();
        for (const QString& sub : applications.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << applications.filePath(sub);
    }
    const QStringList watched = watcher_.directories();
    QStringList gone;
    for (const QString& folder : watched)
        if (!folders.contains(folder))
            gone << folder;
    if (!gone.isEmpty())
        watcher_.removePaths(gone);
    QStringList added;
    for (const QString& folder : folders)
        if (!watched.contains(folder))
            added << folder;
    if (!added.isEmpty())
        watcher_.addPaths(added);
}

void DesktopEntriesWatch::changed() {
    settle_.start();
}

void DesktopEntriesWatch::takeIn() {
    // A reading not done yet is looked at again shortly; once taken in, nothing runs.
    if (!apps_.isRefreshing())
        return;
    apps_.refreshEntries();
    if (apps_.isRefreshing())
        take_.start();
}

} // namespace tavelle
