/*
 * Puts the four settings panes into tabs and remembers which one was open. The constructor adds
 * the panes, names them, restores the stored tab and only then starts to store tab changes. Tab
 * index, Pane value and position in paneNames are the same number, so the three orders must match.
 */
#include "ui/SettingsWindow.h"

#include "ui/AdvancedPane.h"
#include "ui/AppsPane.h"
#include "ui/GeneralPane.h"
#include "ui/PermissionsPane.h"
#include "ui/Texts.h"
#include "ui/WindowAccessibility.h"

#include <QVBoxLayout>

namespace tavelle {

namespace {

// These serve as object names and as stored values. After renaming one, a value saved under the
// old name is unknown and storedPane() returns general.
constexpr const char* paneNames[] = {"general", "apps", "permissions", "advanced"};

} // namespace

SettingsWindow::SettingsWindow(Models models, std::shared_ptr<UserDefaults> defaults,
                               UiActions actions, QWidget* parent)
    : QWidget(parent), defaults_(std::move(defaults)) {
    ui::reportAsWindow(*this);
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(tr("Tavelle Settings"));
    setWindowIcon(ui::appIcon());
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("settingsTabs"));
    apps_ = new AppsPane(models.apps, tabs_);
    tabs_->addTab(new GeneralPane(models.general, actions, tabs_),
                  ui::themeIcon("preferences-system", QStyle::SP_ComputerIcon), tr("General"));
    tabs_->addTab(apps_, ui::themeIcon("applications-other", QStyle::SP_FileDialogListView),
                  tr("Apps"));
    tabs_->addTab(new PermissionsPane(models.permissions, actions, tabs_),
                  ui::themeIcon("preferences-desktop-accessibility", QStyle::SP_FileDialogInfoView),
                  tr("Permissions"));
    tabs_->addTab(new AdvancedPane(models.advanced, actions, tabs_),
                  ui::themeIcon("preferences-other", QStyle::SP_FileDialogDetailedView),
                  tr("Advanced"));
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->widget(i)->setObjectName(QString::fromLatin1(paneNames[i]));
    // Selected before the connect below, so restoring the tab does not write it back. It reads
    // defaults_ because the parameter has been moved from.
    tabs_->setCurrentIndex(int(storedPane(*defaults_)));
    layout->addWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is -1 when no tab is left, which would reach outside paneNames.
        if (index >= 0)
            defaults_->setValue(QString::fromLatin1(paneKey),
                                QString::fromLatin1(paneNames[index]));
    });
    resize(560, 520);
}

// Only a string that matches a name exactly counts: "permissions" is entry 2 and gives
// Pane::permissions, while a number or "Apps" gives general.
SettingsWindow::Pane SettingsWindow::storedPane(const UserDefaults& defaults) {
    const QVariant stored = defaults.value(QString::fromLatin1(paneKey));
    if (stored.typeId() == QMetaType::QString)
        for (int i = 0; i < 4; ++i)
            if (stored.toString() == QLatin1String(paneNames[i]))
                return Pane(i);
    return Pane::general;
}

} // namespace tavelle
