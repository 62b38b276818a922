#pragma once

#include <QString>

namespace tavelle {

// The desktop's mail program, for mailto: links. Without one, opening such a link shows the
// desktop's program chooser at best, so the caller offers the address instead.
class MailProgram {
public:
    // The desktop entry id of the default mailto: handler (xdg-mime), when that entry is
    // installed; empty otherwise.
    static QString defaultHandler();
    // The id from xdg-mime's answer, when the entry it names is installed.
    static QString installedHandler(const QString& xdgMimeAnswer);
};

} // namespace tavelle
