/*
 * Turns a rules store into the bytes of an export and passes them, unchanged, to the writer that
 * replaces files atomically.
 */
#include "app/state/RulesDocument.h"

#include "app/state/AtomicFile.h"

namespace tavelle {

RulesDocument RulesDocument::exportOf(const AppRulesStore& store) {
    if (auto bytes = store.exportData())
        return {QByteArray::fromStdString(*bytes)};
    return {QByteArrayLiteral("{}")};
}

std::optional<QString> RulesDocument::write(const QString& path) const {
    return writeFileAtomically(path, data);
}

} // namespace tavelle
