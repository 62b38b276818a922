#include "app/state/RulesDocument.h"

#include <QSaveFile>

namespace tavelle {

RulesDocument RulesDocument::exportOf(const AppRulesStore& store) {
    if (auto bytes = store.exportData())
        return {QByteArray::fromStdString(*bytes)};
    return {QByteArrayLiteral("{}")};
}

std::optional<QString> RulesDocument::write(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace tavelle
