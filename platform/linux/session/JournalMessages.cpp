#include "platform/linux/session/JournalMessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace tavelle {

namespace {

bool hasJournal = false;

int priorityOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_ERR;
    case QtFatalMsg:
        return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray text = message.toUtf8();
    const char* category = context.category ? context.category : "default";
    if (!hasJournal || sd_journal_send("MESSAGE=%s", text.constData(), "PRIORITY=%d",
                                       priorityOf(type), "SYSLOG_IDENTIFIER=tavelle",
                                       "TAVELLE_CATEGORY=%s", category, nullptr) < 0) {
        std::fprintf(stderr, "tavelle[%s]: %s\n", category, text.constData());
        std::fflush(stderr);
    }
    // Qt's X11 back end ends the process with exit() once its connection breaks; static
    // destructors would then run under the grab and accessibility threads. Without a display
    // there is nothing left to show or to give back, so the end is immediate.
    if (message.startsWith(QLatin1String("The X11 connection broke"))) {
        handle(QtInfoMsg, QMessageLogContext(),
               QStringLiteral("The display went away; Tavelle ends"));
        std::_Exit(1);
    }
}

} // namespace

void installJournalMessageHandler() {
    hasJournal = ::access("/run/systemd/journal/socket", W_OK) == 0;
    qInstallMessageHandler(handle);
}

} // namespace tavelle
