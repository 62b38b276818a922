#include "app/services/MainAppLoginItem.h"

#include "app/state/AppIdentity.h"
#include "app/state/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace tavelle {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whether a desktop entry file asks to be started: present, not Hidden, and not switched off
// through GNOME's key.
bool entryStarts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    bool starts = true;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        if (line.startsWith('[')) {
            // Keys of other groups, such as desktop actions, must not affect the answer.
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Either key can only switch the entry off: a later Hidden=false does not undo an earlier
        // Hidden=true.
        if (key == QStringLiteral("Hidden") && value == QStringLiteral("true"))
            starts = false;
        if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))
            starts = false;
    }
    return starts;
}

} // namespace

MainAppLoginItem::MainAppLoginItem() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    options_.userAutostartDir = config + QStringLiteral("/autostart");
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            options_.systemAutostartDirs << dir + QStringLiteral("/autostart");
    options_.entryID = fromView(tavelleDesktopID);
    options_.program = fromView(tavelleInstalledProgram);
}

QString MainAppLoginItem::userEntryPath() const {
    return options_.userAutostartDir + '/' + options_.entryID + QStringLiteral(".desktop");
}

bool MainAppLoginItem::isEnabled() const {
    // The user's own entry overrides a system-wide one of the same name.
    if (QFile::exists(userEntryPath()))
        return entryStarts(userEntryPath());
    for (const QString& dir : options_.systemAutostartDirs) {
        const QString path = dir + '/' + options_.entryID + QStringLiteral(".desktop");
        // The first file found decides even when it says no; later folders are not asked.
        if (QFile::exists(path))
            return entryStarts(path);
    }
    return false;
}

QString MainAppLoginItem::quotedExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument without quotes would vanish from the command line.
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted = argument;
    quoted.replace('%', QStringLiteral("%%")); // a lone % would be a field code
    // Returning here needs no escaping, since each character escaped below is also in the reserved
    // set.
    if (!needsQuotes)
        return quoted;
    QString escaped;
    // First the quoting rule: inside double quotes these four characters need a backslash.
    for (QChar c : quoted) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    // The string rule of the format unescapes once before the quoting rule applies.
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    // For /opt/a$b the quoting step gives /opt/a\$b and the string step /opt/a\\$b, which is then
    // put in double quotes. One backslash in the path ends up as four.
    return '"' + escaped + '"';
}

QByteArray MainAppLoginItem::entryText(const QString& program, bool hidden) {
    QString text;
    QTextStream out(&text);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Tavelle\n"
        << "Name[de]=Tavelle\n"
        << "Comment=Types the right quotation marks for the language you write in\n"
        << QStringLiteral("Comment[de]=Tippt die richtigen Anführungszeichen für die Sprache, "
                          "in der Sie schreiben\n")
        << "Exec=" << quotedExecArgument(program) << " " << autostartArgument << "\n"
        << "TryExec=" << QString(program).replace('\\', QStringLiteral("\\\\")) << "\n"
        << "Icon=" << fromView(tavelleDesktopID) << "\n"
        << "Terminal=false\n"
        << "NoDisplay=true\n"
        << "X-GNOME-Autostart-enabled=" << (hidden ? "false" : "true") << "\n";
    if (hidden)
        out << "Hidden=true\n";
    out.flush();
    return text.toUtf8();
}

// Switching on writes a visible entry. Switching off removes the user's file, unless a system-wide
// entry exists that would then take effect again.
std::optional<QString> MainAppLoginItem::setEnabled(bool on) {
    const QString path = userEntryPath();
    bool systemEntry = false;
    for (const QString& dir : options_.systemAutostartDirs)
        systemEntry =
            systemEntry || QFile::exists(dir + '/' + options_.entryID + QStringLiteral(".desktop"));

    if (!on && !systemEntry) {
        // A file that is already gone counts as success.
        if (QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("Could not remove %1").arg(path);
        return std::nullopt;
    }
    // A line break in the path would end the Exec line and turn the rest into a line of its own,
    // so control characters are refused before anything is written.
    for (QChar c : options_.program)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("The program path cannot be written into a desktop entry");
    // Succeeds as well when the folder is already there.
    if (!QDir().mkpath(options_.userAutostartDir))
        return QStringLiteral("Could not create %1").arg(options_.userAutostartDir);
    // Off with a system-wide entry: a hidden entry of the same name switches it off.
    return writeFileAtomically(path, entryText(options_.program, !on));
}

} // namespace tavelle
