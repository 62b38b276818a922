#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavelle {

// The desktop's own settings pages that Tavelle sends the user to: accessibility (to switch
// on assistive technologies) and keyboard. Chosen at run time from the desktop in use and the
// settings programs installed.
class SystemSettings {
public:
    enum class Page { accessibility, keyboard };

    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    // desktop: $XDG_CURRENT_DESKTOP; findProgram: the absolute path of a program, or empty.
    static std::optional<Command>
    commandFor(Page page, const QString& desktop,
               const std::function<QString(const QString&)>& findProgram);
    static std::optional<Command> commandFor(Page page);
    // Starts the page; false when the desktop offers none (the caller says so).
    static bool open(Page page);
};

} // namespace tavelle
