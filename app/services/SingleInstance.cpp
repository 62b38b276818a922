#include "app/services/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelle {

std::optional<QString> SingleInstance::runtimeFolderProblem(const QString& folder) {
    struct stat info {};
    // lstat, unlike stat, describes a symbolic link itself, so the link test below can see one.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("The runtime folder %1 cannot be used: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("The runtime folder %1 is a symbolic link; it must be a folder of "
                              "your own.")
            .arg(folder);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("The runtime folder %1 is not a folder.").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("The runtime folder %1 belongs to another user; it must be your "
                              "own.")
            .arg(folder);
    // The mask keeps the setuid, setgid and sticky bits too, so 01700 is refused just like 0755.
    if ((info.st_mode & 07777) != 0700)
        return QStringLiteral("The runtime folder %1 has mode %2; it must be 0700, so that no "
                              "one else can enter it.")
            .arg(folder, QString::number(info.st_mode & 07777, 8).rightJustified(4, '0'));
    return std::nullopt;
}

QString SingleInstance::displayIdentity(const QString& display) {
    // [host]:number[.screen]; the screen and the spelling of a local server change nothing.
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return display;
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear();
    else if (host.endsWith('/')) // "unix/" and "host/" as Xlib takes them
        host.chop(1);
    QString number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool isNumber = false;
    const uint value = number.toUInt(&isNumber);
    if (!isNumber)
        return display;
    return (host == QLatin1String("unix") ? QString() : host) + ':' + QString::number(value);
}

std::optional<QString> SingleInstance::defaultLockPath(QString* problem) {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    std::optional<QString> refusal;
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        refusal = QStringLiteral("XDG_RUNTIME_DIR does not name a folder; Tavelle keeps its "
                                 "lock in your runtime folder and cannot start without one.");
    else
        refusal = runtimeFolderProblem(dir);
    if (refusal) {
        if (problem)
            *problem = *refusal;
        return std::nullopt;
    }
    QString display = displayIdentity(qEnvironmentVariable("DISPLAY"));
    for (QChar& c : display)
        if (!c.isLetterOrNumber() && c != '.')
            c = '_';
    return QDir::cleanPath(dir) + QStringLiteral("/tavelle") +
           (display.isEmpty() ? QString() : '-' + display) + QStringLiteral(".lock");
}

bool SingleInstance::acquire() {
    if (fd_ >= 0)
        return true;
    if (path_.isEmpty()) {
        // Keeps the more exact reason that defaultLockPath() may have left.
        if (failure_.isEmpty())
            failure_ = QStringLiteral("No lock file to take.");
        return false;
    }
    if (auto problem = runtimeFolderProblem(QFileInfo(path_).absolutePath())) {
        failure_ = *problem;
        return false;
    }
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        failure_ = QStringLiteral("The lock file %1 cannot be opened: %2")
                       .arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // With LOCK_NB a second start fails at once instead of waiting for the first to exit.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        failure_ = QStringLiteral("Tavelle is already running in this session; only one can "
                                  "type the quotes.\n(The running one holds %1.)")
                       .arg(path_);
        return false;
    }
    fd_ = fd;
    failure_.clear();
    // The flock alone decides who runs, so a failed write of the pid still returns true.
    // Truncating waits until the lock is held, because until then the content may be that of the
    // running instance.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd_, 0) == 0)
        (void)!::write(fd_, pid.constData(), size_t(pid.size()));
    return true;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tavelle
