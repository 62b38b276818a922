/*
 * Finds the program and argument that open a settings page, then starts it detached. The table is
 * walked from top to bottom and the first row that fits the desktop, has the page and names an
 * installed program wins, so the order of the rows is the order of preference. Desktop and program
 * search are parameters of the longer commandFor(), and the short one fills them from the session.
 */
#include "app/services/SystemSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace tavelle {

namespace {

// In the two page columns nullptr means that the row does not offer the page, while an empty
// string means that the program is started without an argument.
struct Candidate {
    const char* desktop; // a name in $XDG_CURRENT_DESKTOP; empty: any desktop
    const char* program;
    const char* accessibility;
    const char* keyboard;
};

// The desktop's own program first, then the others in case it is missing.
constexpr Candidate candidates[] = {
    {"GNOME", "gnome-control-center", "universal-access", "keyboard"},
    {"KDE", "systemsettings", "kcm_access", "kcm_keyboard"},
    {"XFCE", "xfce4-accessibility-settings", "", nullptr},
    {"XFCE", "xfce4-keyboard-settings", nullptr, ""},
    {"", "gnome-control-center", "universal-access", "keyboard"},
    {"", "systemsettings", "kcm_access", "kcm_keyboard"},
};

} // namespace

std::optional<SystemSettings::Command>
SystemSettings::commandFor(Page page, const QString& desktop,
                           const std::function<QString(const QString&)>& findProgram) {
    const QStringList desktops = desktop.split(':', Qt::SkipEmptyParts);
    for (const Candidate& candidate : candidates) {
        const QString name = QString::fromLatin1(candidate.desktop);
        // "ubuntu:GNOME" splits into two names and the second matches the GNOME rows. Rows with an
        // empty desktop skip this test and so serve as the fallback.
        if (!name.isEmpty() && !desktops.contains(name, Qt::CaseInsensitive))
            continue;
        const char* argument =
            page == Page::accessibility ? candidate.accessibility : candidate.keyboard;
        if (!argument)
            continue;
        const QString path = findProgram(QString::fromLatin1(candidate.program));
        if (path.isEmpty())
            continue;
        Command command{path, {}};
        if (*argument)
            command.arguments << QString::fromLatin1(argument);
        return command;
    }
    return std::nullopt;
}

std::optional<SystemSettings::Command> SystemSettings::commandFor(Page page) {
    return commandFor(page, qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                      [](const QString& name) { return QStandardPaths::findExecutable(name); });
}

bool SystemSettings::open(Page page) {
    const auto command = commandFor(page);
    return command && QProcess::startDetached(command->program, command->arguments);
}

} // namespace tavelle
