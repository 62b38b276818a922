/*
 * Declares a pane of widgets bound to a settings model: input goes to model_, and the three show
 * methods copy its state back.
 */
#pragma once

#include "app/models/GeneralSettingsModel.h"
#include "ui/UiActions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace tavelle {

// Opening at login, the language choices and the updates.
class GeneralPane : public QWidget {
    Q_OBJECT

public:
    GeneralPane(GeneralSettingsModel& model, UiActions actions, QWidget* parent = nullptr);

private:
    void showLogin();
    void showDetection();
    void showUpdates();

    // Held by reference, so the model must outlive the pane.
    GeneralSettingsModel& model_;
    UiActions actions_;
    QCheckBox* launchAtLogin_;
    QLabel* approval_;
    QLabel* problem_;
    QListWidget* written_;
    QComboBox* fallback_;
    QCheckBox* keyboardLayout_;
    QComboBox* sticky_;
    // Both stay null when the model has no update feed, and both are made together otherwise.
    QCheckBox* checks_ = nullptr;
    QCheckBox* downloads_ = nullptr;
};

} // namespace tavelle
