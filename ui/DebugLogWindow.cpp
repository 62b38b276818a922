#include "ui/DebugLogWindow.h"

#include "ui/EmptyViewPlaceholder.h"
#include "ui/Texts.h"
#include "ui/WindowAccessibility.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace tavelle {

// The model's rows as a Qt table.
class DebugLogTable final : public QAbstractTableModel {
public:
    explicit DebugLogTable(QObject* parent) : QAbstractTableModel(parent) {}

    // The swap happens between the two reset calls, so the view forgets its old indexes and reads
    // everything again.
    void setRows(std::vector<DebugLogModel::Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<DebugLogModel::Row>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent) const override {
        // A valid parent means Qt asks for the children of a cell. A flat table has none, so the
        // answer is 0.
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only display text is served. The cast also catches an invalid index: its row of -1
        // becomes a huge unsigned number and fails the range test.
        if (role != Qt::DisplayRole || size_t(index.row()) >= rows_.size())
            return {};
        const auto& row = rows_[size_t(index.row())];
        // The column numbers here have to match the titles in headerData, the widths in the
        // window's constructor and the range 0 to 5 in showSelection.
        switch (index.column()) {
        case 0:
            return row.timeText;
        case 1:
            return row.app;
        case 2:
            return row.field;
        case 3:
            return row.result;
        case 4:
            return row.language;
        case 5:
            return row.text;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            // This class has no Q_OBJECT and so no translation context of its own; the titles use
            // the window's.
            return DebugLogWindow::tr("Time");
        case 1:
            return DebugLogWindow::tr("App");
        case 2:
            return DebugLogWindow::tr("Field");
        case 3:
            return DebugLogWindow::tr("Result");
        case 4:
            return DebugLogWindow::tr("Language");
        case 5:
            return DebugLogWindow::tr("Text");
        }
        return {};
    }

private:
    std::vector<DebugLogModel::Row> rows_;
};

namespace {

// Copy takes the selected rows' lines, not the current cell.
class LogTableView final : public QTableView {
public:
    LogTableView(std::function<void()> copy, QWidget* parent)
        : QTableView(parent), copy_(std::move(copy)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            copy_();
            event->accept();
            // The base class has its own copy handling and would replace the clipboard text just
            // written.
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    std::function<void()> copy_;
};

} // namespace

DebugLogWindow::DebugLogWindow(DebugLogModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    ui::reportAsWindow(*this);
    setObjectName(QStringLiteral("debugLog"));
    setWindowTitle(tr("Debug Log"));
    setWindowIcon(ui::appIcon());
    setMinimumSize(640, 300);
    resize(900, 400);
    auto* layout = new QVBoxLayout(this);
    table_ = new DebugLogTable(this);
    view_ = new LogTableView([this] { copySelection(); }, this);
    view_->setObjectName(QStringLiteral("debugLogTable"));
    view_->setAccessibleName(tr("Logged Quotes"));
    view_->setModel(table_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    for (auto [column, width] : {std::pair{0, 90}, {1, 150}, {2, 100}, {3, 80}, {4, 260}})
        view_->setColumnWidth(column, width);
    layout->addWidget(view_);

    placeholder_ = new EmptyViewPlaceholder(
        *view_, "view-list-details", QStyle::SP_FileDialogDetailedView, tr("No Quotes Logged"),
        tr("Turn on Keep a Debug Log in Settings > Advanced, then type a quote."));

    connect(&model_, &DebugLogModel::rowsChanged, this, &DebugLogWindow::showRows);
    connect(&model_, &DebugLogModel::selectionChanged, this, &DebugLogWindow::showSelection);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::set<int64_t> ids;
        for (const QModelIndex& index : view_->selectionModel()->selectedRows())
            ids.insert(table_->rows()[size_t(index.row())].id);
        model_.setSelection(std::move(ids));
    });
    showRows();
}

void DebugLogWindow::showRows() {
    table_->setRows(model_.rows());
    placeholder_->setVisible(table_->rows().empty());
    showSelection();
}

void DebugLogWindow::showSelection() {
    // Keeps the restored selection from running the lambda in the constructor and being written
    // back to the model.
    const QSignalBlocker blocker(view_->selectionModel());
    QItemSelection selection;
    // Each match is selected across all six columns, because selectedRows counts only rows that
    // are selected completely. An id without a row selects nothing.
    for (size_t i = 0; i < table_->rows().size(); ++i)
        if (model_.selection().count(table_->rows()[i].id))
            selection.select(table_->index(int(i), 0), table_->index(int(i), 5));
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The view normally repaints on the selection signal, which is blocked here, so the repaint is
    // asked for directly.
    view_->viewport()->update();
}

void DebugLogWindow::copySelection() {
    const QStringList lines = model_.selectedLines();
    // With nothing selected the clipboard keeps what it had.
    if (lines.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

} // namespace tavelle
