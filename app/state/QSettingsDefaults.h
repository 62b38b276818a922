#pragma once

#include "app/state/UserDefaults.h"

#include <QVariantMap>
#include <memory>
#include <optional>

namespace tavelle {

// User defaults in an INI file under $XDG_CONFIG_HOME/tavelle/, in QSettings' format.
//
// QSettings' own sync cannot be trusted to be atomic: when a write comes up short (a full
// disk, a file-size limit) it still renames the truncated temporary file over the good one.
// So every write here goes to a temporary file of its own, is read back and compared, made
// durable, and only then renamed over the stored file. A write that fails anywhere leaves the
// stored file exactly as it was.
class QSettingsDefaults final : public UserDefaults {
public:
    explicit QSettingsDefaults(QString path);

    // The application's own store.
    static std::unique_ptr<QSettingsDefaults> standard();
    // A named suite is a file of its own beside the standard one; none for a name that cannot
    // be a file name there, or that is the application's own.
    static std::unique_ptr<QSettingsDefaults> suite(const QString& name);
    static bool isValidSuiteName(const QString& name);
    static QString directory();

    QVariant value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;
    bool removeAll() override;
    QString location() const override { return path_; }

private:
    using Edit = void (*)(QVariantMap&, const QString&, const QVariant&);
    bool write(Edit edit, const QString& key, const QVariant& value);
    void removeLeftoverTemporaries() const;

    QString path_;
    QVariantMap values_;
};

} // namespace tavelle
