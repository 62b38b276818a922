#pragma once

#include "app/state/UserDefaults.h"

#include <QMap>

namespace tavelle::testing {

// Defaults that live in memory; can be told to refuse writes, as a full disk would.
class InMemoryDefaults final : public UserDefaults {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    bool setValue(const QString& key, const QVariant& value) override {
        ++writes;
        if (refusesWrites)
            return false;
        values.insert(key, value);
        return true;
    }
    bool remove(const QString& key) override {
        if (refusesWrites)
            return false;
        values.remove(key);
        return true;
    }
    bool removeAll() override {
        if (refusesWrites)
            return false;
        values.clear();
        return true;
    }
    QString location() const override { return QStringLiteral("memory"); }

    QMap<QString, QVariant> values;
    int writes = 0;
    bool refusesWrites = false;
};

} // namespace tavelle::testing
