#include "app/state/IniFileDefaults.h"

#include "app/state/AppIdentity.h"
#include "app/state/AtomicFile.h"
#include "app/state/IniFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <optional>

namespace tavelle {

namespace {

constexpr int lockTimeoutMilliseconds = 5000;
// Larger files are not settings of ours; they read as empty.
constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

// The stored bytes; empty when there is no file. Otherwise none when it cannot be read or is
// too large, with the reason.
std::optional<QByteArray> readFile(const QString& path, QString* problem = nullptr) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    auto refuse = [&](const QString& why) -> std::optional<QByteArray> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (QFileInfo(path).isDir())
        return refuse(QStringLiteral("%1 is a folder").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    QByteArray bytes = file.read(maximumFileBytes + 1);
    if (bytes.size() > maximumFileBytes)
        return refuse(QStringLiteral("%1 is larger than %2 bytes, more than settings take")
                          .arg(path)
                          .arg(maximumFileBytes));
    return bytes;
}

// The file gives back byte blobs and text only; store exactly those, so that what a write
// verifies is what a later launch reads.
QVariant normalized(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray || value.typeId() == QMetaType::QString)
        return value;
    return value.toString();
}

QString ownDesktopID() {
    return QString::fromUtf8(tavelleDesktopID.data(), qsizetype(tavelleDesktopID.size()));
}

} // namespace

IniFileDefaults::IniFileDefaults(QString path) : path_(std::move(path)) {
    QString problem;
    if (auto bytes = readFile(path_, &problem))
        values_ = iniFormat::parse(*bytes);
    else
        readProblem_ = problem;
}

QString IniFileDefaults::directory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tavelle");
}

std::unique_ptr<IniFileDefaults> IniFileDefaults::standard() {
    return std::make_unique<IniFileDefaults>(directory() + '/' + ownDesktopID() +
                                             QStringLiteral(".conf"));
}

bool IniFileDefaults::isValidSuiteName(const QString& name) {
    if (name.isEmpty() || name.size() > 200 || name.startsWith('.'))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return name != ownDesktopID();
}

std::unique_ptr<IniFileDefaults> IniFileDefaults::suite(const QString& name) {
    if (!isValidSuiteName(name))
        return nullptr;
    return std::make_unique<IniFileDefaults>(directory() + '/' + name + QStringLiteral(".conf"));
}

QVariant IniFileDefaults::value(const QString& key) const {
    return values_.value(key);
}

bool IniFileDefaults::setValue(const QString& key, const QVariant& value) {
    return write([](QVariantMap& map, const QString& k, const QVariant& v) { map.insert(k, v); },
                 key, normalized(value));
}

bool IniFileDefaults::remove(const QString& key) {
    // Removing what is not there writes nothing, so a read-only store stays quiet.
    if (!values_.contains(key))
        return true;
    return write([](QVariantMap& map, const QString& k, const QVariant&) { map.remove(k); }, key,
                 {});
}

bool IniFileDefaults::removeAll() {
    return write([](QVariantMap& map, const QString&, const QVariant&) { map.clear(); }, {}, {});
}

bool IniFileDefaults::write(Edit edit, const QString& key, const QVariant& value) {
    const QFileInfo target(path_);
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeoutMilliseconds))
        return false;
    removeLeftoverTemporaries();

    // Start from what is stored now, so that keys written by another process survive.
    QVariantMap values = values_;
    if (auto stored = readFile(path_))
        values = iniFormat::parse(*stored);
    edit(values, key, value);

    const QByteArray bytes = iniFormat::serialize(values);
    if (iniFormat::parse(bytes) != values)
        return false;
    if (writeFileAtomically(path_, bytes, 0600))
        return false;
    values_ = std::move(values);
    return true;
}

void IniFileDefaults::removeLeftoverTemporaries() const {
    // A writer that was killed halfway leaves its temporary file behind.
    const QDir dir(QFileInfo(path_).absolutePath());
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo& leftover :
         dir.entryInfoList({atomicWriteLeftoverPattern(path_)}, QDir::Files | QDir::Hidden))
        if (leftover.lastModified().toUTC() < old)
            QFile::remove(leftover.absoluteFilePath());
}

} // namespace tavelle
