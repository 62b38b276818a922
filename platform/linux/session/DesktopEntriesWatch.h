#pragma once

#include "platform/linux/apps/DesktopAppLookup.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

namespace tavelle {

// Reads the installed desktop entries again when their folders change (inotify), instead of
// on a clock: the applications/ folders of the data folders and the folders within them, and
// the data folders themselves, where an applications/ folder may yet appear. A burst of
// changes (a package being installed) makes one reading, on the lookup's own thread, taken in
// once it is done.
class DesktopEntriesWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int settleMilliseconds = 1000;

    explicit DesktopEntriesWatch(
        DesktopAppLookup& apps,
        std::vector<std::string> dataDirs = DesktopEntryIndex::defaultDataDirs(),
        QObject* parent = nullptr);

    QStringList watchedFolders() const { return watcher_.directories(); }

private:
    void watchFolders();
    void changed();
    void takeIn();

    DesktopAppLookup& apps_;
    std::vector<std::string> dataDirs_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QTimer take_;
};

} // namespace tavelle
