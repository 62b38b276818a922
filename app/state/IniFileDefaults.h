#pragma once

#include "app/state/UserDefaults.h"

#include <QVariantMap>
#include <memory>
#include <optional>

namespace tavelle {

// User defaults kept in one INI file under $XDG_CONFIG_HOME/tavelle/, in the format QSettings
// reads and writes. Reading only reads: nothing is created, changed or removed. A write
// replaces the whole file atomically (writeFileAtomically) under a lock file beside it, starting
// from what is stored then, so that keys written by another process survive; a write that fails
// anywhere leaves the stored file exactly as it was.
class IniFileDefaults final : public UserDefaults {
public:
    explicit IniFileDefaults(QString path);

    // The application's own store.
    static std::unique_ptr<IniFileDefaults> standard();
    // A named suite is a file of its own beside the standard one; none for a name that cannot
    // be a file name there, or that is the application's own.
    static std::unique_ptr<IniFileDefaults> suite(const QString& name);
    static bool isValidSuiteName(const QString& name);
    static QString directory();

    QVariant value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;
    bool removeAll() override;
    QString location() const override { return path_; }
    // Why the stored file could not be read when the store was made; it then holds no values,
    // and a write starts afresh.
    std::optional<QString> readProblem() const { return readProblem_; }

private:
    using Edit = void (*)(QVariantMap&, const QString&, const QVariant&);
    bool write(Edit edit, const QString& key, const QVariant& value);
    void removeLeftoverTemporaries() const;

    QString path_;
    QVariantMap values_;
    std::optional<QString> readProblem_;
};

} // namespace tavelle
