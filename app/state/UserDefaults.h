#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavelle {

// A key-value store that outlives the process. Writes are durable when they return true;
// a write that returns false has left the stored values as they were.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // An invalid variant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual bool setValue(const QString& key, const QVariant& value) = 0;
    virtual bool remove(const QString& key) = 0;
    // Removes every key of this store.
    virtual bool removeAll() = 0;
    // Where the values live, for people; empty when they live nowhere in particular.
    virtual QString location() const = 0;

    // The value under key when it is a byte blob; strings and numbers are not data.
    std::optional<QByteArray> data(const QString& key) const;
    bool setData(const QString& key, const QByteArray& bytes) { return setValue(key, bytes); }
};

} // namespace tavelle
