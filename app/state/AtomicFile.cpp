/*
 * Replaces a file's contents through a temporary file in the same folder. Links are resolved first
 * and the mode chosen, then the bytes pass through write, sync, close, read-back and rename in
 * that order. The first failure is kept, skips the steps that follow and leads to the unlink.
 * System calls and writeAll report through errno, so lastError() has to run before another call
 * can change it.
 */
#include "app/state/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelle {

namespace {

constexpr const char* temporaryInfix = ".tmp-";
// As many links as the kernel follows in one path.
constexpr int maximumLinks = 40;

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The kernel may take only part of the bytes: if 4 of 10 are taken, the next round offers
        // the 6 from offset 4.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of zero sets no errno, so one is supplied for the caller's lastError().
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool readsBackAs(const QByteArray& name, const QByteArray& bytes) {
    QFile check(QFile::decodeName(name));
    if (!check.open(QIODevice::ReadOnly))
        return false;
    // One byte more than expected shows a file that grew behind our back.
    return check.read(bytes.size() + 1) == bytes;
}

// The umask without changing it: Linux reports it in the process status.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The number after the six characters of "Umask:" is octal: "0022" is read in base
                // 8 as 022, not as decimal 22.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 022;
}

} // namespace

QString atomicWriteLeftoverPattern(const QString& path) {
    // Only the file name goes in, because QDir filters match names: /a/rules.conf gives
    // rules.conf.tmp-*.
    return QFileInfo(path).fileName() + QString::fromLatin1(temporaryInfix) + '*';
}

std::optional<QString> writeFileAtomically(const QString& givenPath, const QByteArray& bytes,
                                           std::optional<mode_t> newFileMode) {
    // A symbolic link (a dotfiles folder, say) stays one: the file it points to is replaced,
    // or made where a dangling link points.
    QString path = givenPath;
    for (int links = 0; QFileInfo(path).isSymLink(); ++links) {
        // Forty links are followed; if the path is still a link after that, the write is refused.
        if (links == maximumLinks)
            return QStringLiteral("%1 is a loop of symbolic links").arg(givenPath);
        path = QFileInfo(path).symLinkTarget();
    }
    const QByteArray target = QFile::encodeName(path);
    mode_t mode = 0;
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return QStringLiteral("%1 is not a regular file").arg(path);
        // Keeps the set-id and sticky bits as well as the permissions.
        mode = existing.st_mode & 07777;
    } else {
        // With a umask of 022 this gives 0644.
        mode = newFileMode.value_or(0666 & ~currentUmask());
    }

    // mkostemp replaces the X's in place, so name then holds the real path. Staying in the
    // target's folder normally keeps both on one file system, which rename needs.
    QByteArray name = target + temporaryInfix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("Could not create a file beside %1: %2").arg(path, lastError());
    std::optional<QString> failure;
    // mkostemp creates the file as 0600, hence the fchmod. The sync comes before the rename so
    // that a crash cannot leave the target's name on unwritten data.
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0)
        failure = QStringLiteral("Could not write %1: %2").arg(path, lastError());
    // Closes even after a failure, to free the descriptor, but keeps the earlier reason.
    if (::close(fd) != 0 && !failure)
        failure = QStringLiteral("Could not write %1: %2").arg(path, lastError());
    if (!failure && !readsBackAs(name, bytes))
        failure = QStringLiteral("%1 did not read back as written").arg(path);
    if (!failure && ::rename(name.constData(), target.constData()) != 0)
        failure = QStringLiteral("Could not replace %1: %2").arg(path, lastError());
    if (failure) {
        ::unlink(name.constData());
        return failure;
    }
    // Syncing the folder makes the rename itself durable. The target is already replaced by now,
    // so trouble here is not reported.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace tavelle
