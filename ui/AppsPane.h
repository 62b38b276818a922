#pragma once

#include "app/models/AppsSettingsModel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QMenu;
class QMessageBox;
class QPushButton;
class QTableWidget;

namespace tavelle {

// The applications with their own rule: a table with a pop-up per field, adding and removing,
// and the rules file. The dialogs follow the model's pending fields.
class AppsPane : public QWidget {
    Q_OBJECT

public:
    explicit AppsPane(AppsSettingsModel& model, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    // The dialog on screen, for tests.
    QMessageBox* dialog() const { return dialog_; }
    void exportRules();
    void importRules();

private:
    void showRows();
    void showSelection();
    void showRemoval();
    void showImport();
    void showProblem();
    void fillAddMenu();

    AppsSettingsModel& model_;
    QTableWidget* table_;
    QWidget* placeholder_;
    QPushButton* remove_;
    QPushButton* export_;
    QMenu* addMenu_;
    QPointer<QMessageBox> dialog_;
    std::vector<AppsSettingsModel::Row> rows_;
};

} // namespace tavelle
