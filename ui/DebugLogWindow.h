#pragma once

#include "app/models/DebugLogModel.h"

#include <QWidget>

class QTableView;

namespace tavelle {

class DebugLogTable;

// The logged decisions, newest first; Ctrl+C copies the selected rows as lines.
class DebugLogWindow : public QWidget {
    Q_OBJECT

public:
    explicit DebugLogWindow(DebugLogModel& model, QWidget* parent = nullptr);

    QTableView* table() const { return view_; }
    void copySelection();

private:
    void showRows();
    void showSelection();

    DebugLogModel& model_;
    DebugLogTable* table_;
    QTableView* view_;
    QWidget* placeholder_;
};

} // namespace tavelle
