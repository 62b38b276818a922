#pragma once

#include "app/services/AccessWatch.h"

#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

namespace tavelle {

// Hears the accessibility bus's switch: org.a11y.Status's PropertiesChanged on the session
// bus, and the bus launcher's name coming or going. Nothing is polled.
class AccessibilityStatusWatch final : public AccessWatch {
    Q_OBJECT

public:
    explicit AccessibilityStatusWatch(QObject* parent = nullptr);

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    QDBusServiceWatcher launcher_;
};

} // namespace tavelle
