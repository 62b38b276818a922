#pragma once

#include <QObject>

namespace tavelle {

// Tells when the access Tavelle needs may have changed, so that whoever waits for it asks the
// access check again instead of asking on a timer. The session's own watch hears the desktop;
// tests call notify().
class AccessWatch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

} // namespace tavelle
