#pragma once

#include <QString>
#include <optional>

namespace tavelle {

// Holds the lock that lets one Tavelle run per user and display (however DISPLAY spells it). The lock is an flock on a
// file in $XDG_RUNTIME_DIR, so it goes with the process however that ends. Only a runtime
// folder that is the user's own is used: another user who could create or hold the lock file
// could keep Tavelle from starting.
class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another instance holds the lock, or no lock can be taken; failure() says
    // which.
    bool acquire();
    QString failure() const { return failure_; }
    QString lockPath() const { return path_; }

    // The X server a DISPLAY value names, spelt one way: ":71", ":71.0" and "unix:71" are
    // one server.
    static QString displayIdentity(const QString& display);
    // The lock file for this user and display; none without a runtime folder, and the reason.
    static std::optional<QString> defaultLockPath(QString* problem = nullptr);
    // Why a folder will not do for the lock: it must be a folder (not a symbolic link) owned
    // by this user that no one else can enter. None when it will.
    static std::optional<QString> runtimeFolderProblem(const QString& folder);

    explicit SingleInstance(QString path) : path_(std::move(path)) {}

private:
    QString failure_; // before path_, which fills it
    QString path_ = defaultLockPath(&failure_).value_or(QString());
    int fd_ = -1;
};

} // namespace tavelle
