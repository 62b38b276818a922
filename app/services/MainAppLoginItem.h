#pragma once

#include "app/services/LoginItem.h"

#include <QStringList>

namespace tavelle {

// An XDG autostart entry, $XDG_CONFIG_HOME/autostart/<desktop id>.desktop, that starts the
// installed program. Nothing is cached: every read looks at the files. Approval is never
// needed on Linux.
class MainAppLoginItem final : public LoginItem {
public:
    struct Options {
        QString userAutostartDir;        // $XDG_CONFIG_HOME/autostart
        QStringList systemAutostartDirs; // each of $XDG_CONFIG_DIRS, /autostart
        QString entryID;                 // file name without ".desktop"
        QString program;                 // absolute path of the installed program
    };

    // What the entry passes, so that a start at login opens no window.
    static constexpr const char* autostartArgument = "--autostart";

    MainAppLoginItem();
    explicit MainAppLoginItem(Options options) : options_(std::move(options)) {}

    bool isEnabled() const override;
    bool needsApproval() const override { return false; }
    std::optional<QString> setEnabled(bool on) override;

    QString userEntryPath() const;
    // The entry's text; the program path is quoted as desktop entries require.
    static QByteArray entryText(const QString& program, bool hidden);
    static QString quotedExecArgument(const QString& argument);

private:
    Options options_;
};

} // namespace tavelle
