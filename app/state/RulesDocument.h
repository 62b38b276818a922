#pragma once

#include "app/state/AppRulesStore.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavelle {

// What an export writes: the complete content of one rules file.
struct RulesDocument {
    static constexpr const char* defaultFileName = "Tavelle Rules.json";

    QByteArray data;

    // The store's export; the empty rule set "{}" should encoding ever fail.
    static RulesDocument exportOf(const AppRulesStore& store);
    // Writes one regular file holding exactly data, replacing the file whole; the reason when
    // that failed.
    std::optional<QString> write(const QString& path) const;
};

} // namespace tavelle
