#pragma once

#include <QString>

namespace tavelle {

// Holds the lock that lets one Tavelle run per user and display. The lock is an flock on a
// file in $XDG_RUNTIME_DIR, so it goes with the process however that ends.
class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another instance holds the lock (or no lock file can be made).
    bool acquire();
    QString lockPath() const { return path_; }
    // The lock file for this user and display.
    static QString defaultLockPath();

    explicit SingleInstance(QString path) : path_(std::move(path)) {}

private:
    QString path_ = defaultLockPath();
    int fd_ = -1;
};

} // namespace tavelle
