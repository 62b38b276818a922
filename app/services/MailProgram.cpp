#include "app/services/MailProgram.h"

#include <QProcess>
#include <QStandardPaths>

namespace tavelle {

QString MailProgram::installedHandler(const QString& xdgMimeAnswer) {
    const QString id = xdgMimeAnswer.trimmed();
    if (!id.endsWith(QStringLiteral(".desktop")) || id.contains(QLatin1Char('/')))
        return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id).isEmpty() ? QString()
                                                                                      : id;
}

QString MailProgram::defaultHandler() {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(500);
        return {};
    }
    return installedHandler(QString::fromUtf8(query.readAllStandardOutput()));
}

} // namespace tavelle
