#pragma once

#include "app/models/AdvancedSettingsModel.h"
#include "app/models/AppsSettingsModel.h"
#include "app/models/GeneralSettingsModel.h"
#include "app/models/PermissionsSettingsModel.h"
#include "app/state/UserDefaults.h"
#include "ui/UiActions.h"

#include <QTabWidget>
#include <QWidget>
#include <memory>

namespace tavelle {

class AppsPane;

// The four panes as tabs; the pane shown last is kept under "settingsPane".
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    enum class Pane { general, apps, permissions, advanced };
    static constexpr const char* paneKey = "settingsPane";

    struct Models {
        GeneralSettingsModel& general;
        AppsSettingsModel& apps;
        PermissionsSettingsModel& permissions;
        AdvancedSettingsModel& advanced;
    };

    SettingsWindow(Models models, std::shared_ptr<UserDefaults> defaults, UiActions actions,
                   QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    AppsPane* appsPane() const { return apps_; }
    Pane pane() const { return Pane(tabs_->currentIndex()); }
    // The stored pane; general when none or an unknown one is stored.
    static Pane storedPane(const UserDefaults& defaults);

private:
    QTabWidget* tabs_;
    AppsPane* apps_;
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace tavelle
