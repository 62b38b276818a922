#include "app/state/QSettingsDefaults.h"

#include "app/state/AppIdentity.h"
#include "app/state/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelle {

namespace {

constexpr int lockTimeoutMilliseconds = 5000;
constexpr const char* temporarySuffix = ".tmp-";
// Larger files are not settings of ours; they read as empty.
constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

// QSettings keeps a process-wide cache of parsed files, keyed by path and refreshed only when
// size or modification time change; it would hide a short write and can serve stale values.
// So it only ever sees private files of fresh names: one to turn values into bytes, one to
// turn bytes into values.
// Beside the store, so that what a killed writer leaves is cleaned up with its other
// temporary files; in the temporary folder where the store's folder is read-only.
QString freshScratchFile(const QString& storePath) {
    for (const QString& name :
         {storePath + QString::fromLatin1(temporarySuffix) + QStringLiteral("scratch-XXXXXX"),
          QDir::tempPath() + QStringLiteral("/tavelle-settings-XXXXXX")}) {
        QTemporaryFile file(name);
        file.setAutoRemove(false);
        if (file.open())
            return file.fileName();
    }
    return {};
}

std::optional<QByteArray> serialize(const QVariantMap& values, const QString& storePath) {
    const QString scratch = freshScratchFile(storePath);
    if (scratch.isEmpty())
        return std::nullopt;
    bool written;
    {
        QSettings settings(scratch, QSettings::IniFormat);
        settings.setFallbacksEnabled(false);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        written = settings.status() == QSettings::NoError;
    }
    QFile file(scratch);
    std::optional<QByteArray> bytes;
    if (written && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    QFile::remove(scratch);
    return bytes;
}

std::optional<QVariantMap> parse(const QByteArray& bytes, const QString& storePath) {
    if (bytes.isEmpty())
        return QVariantMap();
    const QString scratch = freshScratchFile(storePath);
    if (scratch.isEmpty())
        return std::nullopt;
    QVariantMap values;
    bool complete = false;
    {
        QFile file(scratch);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
            file.close();
            QSettings settings(scratch, QSettings::IniFormat);
            settings.setFallbacksEnabled(false);
            for (const QString& key : settings.allKeys())
                if (!key.isEmpty()) // a bare "=" line
                    values.insert(key, settings.value(key));
            complete = true;
        }
    }
    QFile::remove(scratch);
    if (!complete)
        return std::nullopt;
    return values;
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileBytes)
        return std::nullopt;
    return file.readAll();
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes a temporary file beside the target, makes it durable, checks it reads back as the
// very bytes, and renames it over the target. Any failure leaves the target untouched.
bool replaceFile(const QString& path, const QString& temporaryTemplate, const QByteArray& bytes) {
    QByteArray name = QFile::encodeName(temporaryTemplate);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        QFile check(QFile::decodeName(name));
        ok = check.open(QIODevice::ReadOnly) && check.readAll() == bytes;
    }
    if (ok)
        ok = ::rename(name.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        ::unlink(name.constData());
        return false;
    }
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The file gives back byte blobs and text only; store exactly those, so that what a write
// verifies is what a later launch reads.
QVariant normalized(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray || value.typeId() == QMetaType::QString)
        return value;
    return value.toString();
}

QString ownBundleIdentifier() {
    return QString::fromUtf8(tavelleBundleIdentifier.data(),
                             qsizetype(tavelleBundleIdentifier.size()));
}

} // namespace

QSettingsDefaults::QSettingsDefaults(QString path) : path_(std::move(path)) {
    if (auto bytes = readFile(path_))
        values_ = parse(*bytes, path_).value_or(QVariantMap());
    removeLeftoverTemporaries();
}

QString QSettingsDefaults::directory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tavelle");
}

std::unique_ptr<QSettingsDefaults> QSettingsDefaults::standard() {
    return std::make_unique<QSettingsDefaults>(directory() + '/' + ownBundleIdentifier() +
                                               QStringLiteral(".conf"));
}

bool QSettingsDefaults::isValidSuiteName(const QString& name) {
    if (name.isEmpty() || name.size() > 200 || name.startsWith('.'))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return name != ownBundleIdentifier();
}

std::unique_ptr<QSettingsDefaults> QSettingsDefaults::suite(const QString& name) {
    if (!isValidSuiteName(name))
        return nullptr;
    return std::make_unique<QSettingsDefaults>(directory() + '/' + name + QStringLiteral(".conf"));
}

QVariant QSettingsDefaults::value(const QString& key) const {
    return values_.value(key);
}

bool QSettingsDefaults::setValue(const QString& key, const QVariant& value) {
    return write([](QVariantMap& map, const QString& k, const QVariant& v) { map.insert(k, v); },
                 key, normalized(value));
}

bool QSettingsDefaults::remove(const QString& key) {
    // Removing what is not there writes nothing, so a read-only store stays quiet.
    if (!values_.contains(key))
        return true;
    return write([](QVariantMap& map, const QString& k, const QVariant&) { map.remove(k); }, key,
                 {});
}

bool QSettingsDefaults::removeAll() {
    return write([](QVariantMap& map, const QString&, const QVariant&) { map.clear(); }, {}, {});
}

bool QSettingsDefaults::write(Edit edit, const QString& key, const QVariant& value) {
    const QFileInfo target(path_);
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMilliseconds))
        return false;

    // Start from what is stored now, so that keys written by another process survive.
    QVariantMap values = values_;
    if (auto stored = readFile(path_))
        if (auto current = parse(*stored, path_))
            values = std::move(*current);
    edit(values, key, value);

    auto bytes = serialize(values, path_);
    if (!bytes || parse(*bytes, path_) != values)
        return false;
    if (!replaceFile(path_, path_ + QString::fromLatin1(temporarySuffix) + "XXXXXX", *bytes))
        return false;
    values_ = std::move(values);
    return true;
}

void QSettingsDefaults::removeLeftoverTemporaries() const {
    // A writer that was killed halfway leaves its temporary file behind.
    const QFileInfo target(path_);
    const QDir dir(target.absolutePath());
    const QString pattern = target.fileName() + QString::fromLatin1(temporarySuffix) + '*';
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo& leftover : dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden))
        if (leftover.lastModified().toUTC() < old)
            QFile::remove(leftover.absoluteFilePath());
}

} // namespace tavelle
