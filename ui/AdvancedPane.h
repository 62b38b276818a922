/*
 * Declares a settings widget over a model held by reference, so that model has to outlive the
 * widget, while the actions object is stored as a member of its own.
 */
#pragma once

#include "app/models/AdvancedSettingsModel.h"
#include "ui/UiActions.h"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace tavelle {

// The detection thresholds and the debug log.
class AdvancedPane : public QWidget {
    Q_OBJECT

public:
    AdvancedPane(AdvancedSettingsModel& model, UiActions actions, QWidget* parent = nullptr);

private:
    void showValues();

    AdvancedSettingsModel& model_;
    UiActions actions_;
    QLabel* lettersLabel_;
    QSpinBox* letters_;
    QDoubleSpinBox* confidence_;
    QCheckBox* keepsLog_;
};

} // namespace tavelle
