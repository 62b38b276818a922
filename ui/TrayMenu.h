#pragma once

#include "app/models/AppModel.h"
#include "ui/UiActions.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

namespace tavelle {

// Tavelle's tray icon and its menu: the standard commands, whether quotes are being typed, the
// quote mode of the application in front and the last decision. Holds no state of its own and
// is rebuilt whenever something it shows changes.
class TrayMenu : public QObject {
    Q_OBJECT

public:
    TrayMenu(AppModel& model, UiActions actions, QObject* parent = nullptr);
    ~TrayMenu() override;

    // Brought up to date first when a change is still waiting.
    QMenu& menu();
    QSystemTrayIcon& icon() { return icon_; }
    // Whether the icon shows that quotes are typed.
    bool showsTyping() const { return typingShown_; }
    void rebuild();

private:
    // Many changes in a row (a decision per quote key) make one rebuild, after them.
    void scheduleRebuild();
    void addQuotePicker(const AppInfo& app);
    void showStatus(bool typing, const QString& status);

    AppModel& model_;
    UiActions actions_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon icon_;
    QTimer rebuildTimer_;
    bool typingShown_ = false;
};

} // namespace tavelle
