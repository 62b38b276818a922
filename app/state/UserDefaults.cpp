/*
 * Reads byte blobs through the virtual value(), treating an absent key like a wrong type.
 */
#include "app/state/UserDefaults.h"

namespace tavelle {

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

} // namespace tavelle
