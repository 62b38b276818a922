#include "ui/AppsPane.h"

#include "app/models/DecisionText.h"
#include "app/state/Log.h"
#include "app/state/RulesDocument.h"
#include "ui/EmptyViewPlaceholder.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavelle {

namespace {

QString name(const AppsSettingsModel::Row& row) {
    return QString::fromStdString(row.name);
}

} // namespace

AppsPane::AppsPane(AppsSettingsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("appRules"));
    table_->setAccessibleName(tr("App Rules"));
    table_->setHorizontalHeaderLabels(
        {tr("App"), tr("Quotes"), tr("Language"), tr("Always This Language")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    layout->addWidget(table_);

    placeholder_ = new EmptyViewPlaceholder(
        *table_, "application-x-executable", QStyle::SP_DesktopIcon, tr("No App Rules"),
        tr("Add an app to give it its own quotes or language."));
    placeholder_->setObjectName(QStringLiteral("appRulesPlaceholder"));

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("Add App…"), this);
    add->setObjectName(QStringLiteral("addApp"));
    addMenu_ = new QMenu(add);
    add->setMenu(addMenu_);
    connect(addMenu_, &QMenu::aboutToShow, this, &AppsPane::fillAddMenu);
    remove_ = new QPushButton(tr("Remove App…"), this);
    remove_->setObjectName(QStringLiteral("removeApp"));
    auto* import = new QPushButton(tr("Import Rules…"), this);
    import->setObjectName(QStringLiteral("importRules"));
    export_ = new QPushButton(tr("Export Rules…"), this);
    export_->setObjectName(QStringLiteral("exportRules"));
    buttons->addWidget(add);
    buttons->addWidget(remove_);
    buttons->addStretch();
    buttons->addWidget(import);
    buttons->addWidget(export_);
    layout->addLayout(buttons);

    connect(remove_, &QPushButton::clicked, &model_, &AppsSettingsModel::requestRemoval);
    connect(import, &QPushButton::clicked, this, &AppsPane::importRules);
    connect(export_, &QPushButton::clicked, this, &AppsPane::exportRules);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto selected = table_->selectionModel()->selectedRows();
        if (selected.isEmpty())
            model_.setSelection(std::nullopt);
        else if (size_t(selected.first().row()) < rows_.size())
            model_.setSelection(rows_[size_t(selected.first().row())].id);
    });
    connect(&model_, &AppsSettingsModel::rowsChanged, this, &AppsPane::showRows);
    connect(&model_, &AppsSettingsModel::selectionChanged, this, &AppsPane::showSelection);
    connect(&model_, &AppsSettingsModel::pendingRemovalChanged, this, &AppsPane::showRemoval);
    connect(&model_, &AppsSettingsModel::pendingImportChanged, this, &AppsPane::showImport);
    connect(&model_, &AppsSettingsModel::importProblemChanged, this, &AppsPane::showProblem);
    // Above everything: what is shown may not outlive Tavelle.
    auto* saveProblem = ui::problemLabel(this);
    saveProblem->setObjectName(QStringLiteral("saveProblem"));
    layout->insertWidget(0, saveProblem);
    const auto showSaveProblem = [this, saveProblem] {
        ui::showProblem(saveProblem, model_.saveProblem());
    };
    connect(&model_, &AppsSettingsModel::saveProblemChanged, saveProblem, showSaveProblem);
    showSaveProblem();
    showRows();
}

void AppsPane::showRows() {
    rows_ = model_.rows();
    const QSignalBlocker blocker(table_);
    table_->clearContents();
    table_->setRowCount(int(rows_.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const auto& row = rows_[i];
        const int r = int(i);
        const AppRule rule = model_.currentRule(row);
        table_->setItem(r, 0, new QTableWidgetItem(name(row)));

        // Made in the table, so that their width is measured in the font they are shown in.
        auto* quotes = new QComboBox(table_->viewport());
        quotes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (QuoteMode mode : allCases<QuoteMode>())
            quotes->addItem(decisionText::quoteModeWord(mode), int(mode));
        quotes->setCurrentIndex(quotes->findData(int(rule.quoteMode)));
        quotes->setAccessibleName(tr("Quotes in %1").arg(name(row)));
        connect(quotes, &QComboBox::activated, this, [this, row, quotes](int index) {
            model_.setQuoteMode(row, QuoteMode(quotes->itemData(index).toInt()));
        });
        table_->setCellWidget(r, 1, quotes);

        auto* language = new QComboBox(table_->viewport());
        language->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        language->addItem(tr("Detect"), -1);
        for (QuoteLanguage choice : model_.languageChoices(row))
            language->addItem(decisionText::ruleLanguageWord(choice), int(choice));
        language->setCurrentIndex(
            language->findData(rule.defaultLanguage ? int(*rule.defaultLanguage) : -1));
        language->setAccessibleName(tr("Language in %1").arg(name(row)));
        connect(language, &QComboBox::activated, this, [this, row, language](int index) {
            const int chosen = language->itemData(index).toInt();
            model_.setDefaultLanguage(row, chosen < 0 ? std::nullopt
                                                      : std::optional(QuoteLanguage(chosen)));
        });
        table_->setCellWidget(r, 2, language);

        auto* cell = new QWidget;
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setAlignment(Qt::AlignCenter);
        auto* lock = new QCheckBox(cell);
        lock->setChecked(rule.lockLanguage);
        lock->setEnabled(rule.defaultLanguage.has_value());
        lock->setAccessibleName(tr("Always This Language in %1").arg(name(row)));
        cellLayout->addWidget(lock);
        connect(lock, &QCheckBox::clicked, this,
                [this, row](bool on) { model_.setLockLanguage(row, on); });
        table_->setCellWidget(r, 3, cell);
    }
    export_->setEnabled(!rows_.empty());
    placeholder_->setVisible(rows_.empty());
    showSelection();
}

void AppsPane::showSelection() {
    // Without the blocker, clearSelection would report an empty selection to the model and wipe
    // the value that is read just below.
    const QSignalBlocker blocker(table_);
    table_->clearSelection();
    const auto& selection = model_.selection();
    // The test of selection inside the loop condition keeps *selection from being read when it is
    // empty. An id that matches no row leaves the table without a highlight.
    for (size_t i = 0; selection && i < rows_.size(); ++i)
        if (rows_[i].id == *selection)
            table_->selectRow(int(i));
    // A selected row is not enough; the model also has to hold a rule for that app.
    remove_->setEnabled(selection && model_.hasRule(*selection));
}

void AppsPane::fillAddMenu() {
    // clear() leaves submenus, which the menu owns as children.
    for (QMenu* submenu : addMenu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    addMenu_->clear();
    auto add = [this](QMenu* menu, const AppEntry& app) {
        menu->addAction(QString::fromStdString(app.name), this,
                        [this, app] { model_.addApp(app); });
    };
    // The running apps first; the installed ones also when none of them runs.
    const auto running = model_.addableApps();
    const auto installed = model_.addableInstalledApps();
    for (const AppEntry& app : running)
        add(addMenu_, app);
    QMenu* others = addMenu_;
    if (!running.empty() && !installed.empty()) {
        addMenu_->addSeparator();
        others = addMenu_->addMenu(tr("Other Installed Apps"));
        others->setObjectName(QStringLiteral("installedApps"));
    }
    for (const AppEntry& app : installed)
        add(others, app);
    if (running.empty() && installed.empty())
        addMenu_->addAction(tr("No Apps to Add"))->setEnabled(false);
}

void AppsPane::showRemoval() {
    const auto& pending = model_.pendingRemoval();
    // With no request pending, a dialog that is still open is closed by deleting it. dialog_ is a
    // QPointer and turns null once its box is gone, and a second deleteLater on a box that already
    // asked for its own deletion does no harm.
    if (!pending) {
        if (dialog_)
            dialog_->deleteLater();
        return;
    }
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("removeRulesDialog"));
    box->setIcon(QMessageBox::Question);
    box->setText(tr("Remove the rules for %1?").arg(name(*pending)));
    box->setInformativeText(
        tr("Tavelle goes back to its own choice of quotes and language in this app."));
    QPushButton* remove =
        box->addButton(tr("Remove Rules for %1").arg(name(*pending)), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both cancel, so removing rules takes a deliberate click on the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Runs however the box is closed. Anything but the remove button counts as cancel, so the
    // request does not stay pending. The buttons are compared by pointer because custom buttons
    // have no standard result code.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (box->clickedButton() == remove)
            model_.confirmRemoval();
        else
            model_.cancelRemoval();
        // The box is still emitting finished here, so it is deleted later from the event loop and
        // not at once.
        box->deleteLater();
    });
    dialog_ = box;
    // open returns immediately, and the answer arrives through finished. That is why the box lives
    // on the heap and not on the stack.
    box->open();
}

void AppsPane::showImport() {
    const auto& pending = model_.pendingImport();
    // A request that was confirmed or cancelled needs no new question; its box deletes itself in
    // its finished handler.
    if (!pending)
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("importRulesDialog"));
    box->setIcon(QMessageBox::Question);
    box->setText(model_.importTitle());
    box->setInformativeText(model_.importSummary());
    QPushButton* import = box->addButton(tr("Import Rules"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Same pattern as for removal: only the import button confirms, and every other way out
    // cancels the pending import.
    connect(box, &QMessageBox::finished, this, [this, box, import] {
        if (box->clickedButton() == import)
            model_.confirmImport();
        else
            model_.cancelImport();
        box->deleteLater();
    });
    dialog_ = box;
    box->open();
}

void AppsPane::showProblem() {
    const auto& problem = model_.importProblem();
    // An empty problem shows nothing, so clearing it in the handler below cannot bring up another
    // alert.
    if (!problem)
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("importProblemAlert"));
    box->setIcon(QMessageBox::Warning);
    box->setText(tr("Can’t import these rules"));
    box->setInformativeText(RulesFile::message(*problem));
    box->addButton(tr("OK"), QMessageBox::AcceptRole);
    connect(box, &QMessageBox::finished, this, [this, box] {
        model_.clearImportProblem();
        box->deleteLater();
    });
    dialog_ = box;
    box->open();
}

void AppsPane::exportRules() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Export Rules"), folder + QLatin1Char('/') + tr("Tavelle Rules") + ".json",
        tr("Rules files (*.json)"));
    // The path is empty when the user cancels the file dialog. The bytes are taken from the model
    // after this point, so the file holds the rules as they are once a path is chosen.
    if (path.isEmpty())
        return;
    RulesDocument document{model_.exportBytes()};
    // write gives back an error text when it fails and nothing when it succeeds; the text goes to
    // the settings log.
    if (auto error = document.write(path))
        qCWarning(settingsLog, "Export failed: %s", qUtf8Printable(*error));
}

void AppsPane::importRules() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Import Rules"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        tr("Rules files (*.json)"));
    // Only the path is handed over. This pane reacts to the outcome through the signals for a
    // pending import or an import problem.
    if (!path.isEmpty())
        model_.handleImport(path);
}

} // namespace tavelle
