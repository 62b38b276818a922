#pragma once

#include "app/models/PermissionsSettingsModel.h"
#include "ui/UiActions.h"

#include <QWidget>

class QLabel;

namespace tavelle {

// Whether Tavelle has the access it needs; checks while it is on screen.
class PermissionsPane : public QWidget {
    Q_OBJECT

public:
    PermissionsPane(PermissionsSettingsModel& model, UiActions actions, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showStatus();

    PermissionsSettingsModel& model_;
    UiActions actions_;
    QLabel* symbol_;
    QLabel* status_;
};

} // namespace tavelle
