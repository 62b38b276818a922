#pragma once

#include "app/program/AppModel.h"
#include "ui/UiActions.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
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

    QMenu& menu() { return *menu_; }
    QSystemTrayIcon& icon() { return icon_; }
    void rebuild();

private:
    void addQuotePicker(const AppInfo& app);

    AppModel& model_;
    UiActions actions_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon icon_;
};

} // namespace tavelle
