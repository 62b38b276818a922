/*
 * Turns the stored rules into named, sorted rows and carries edits, removals and imports back to
 * the store, whose signals are relayed so that views read the rows again. Removal and import take
 * two steps: a request or a file that was read fills a pending field, confirming applies it to the
 * store and clears it, cancelling only clears it. Edits take a row that may be out of date, so
 * they start from the rule the store holds now. Display names are looked up once and shared
 * through names_.
 */
#include "app/models/AppsSettingsModel.h"

#include "app/models/SaveProblem.h"

#include "app/models/DecisionText.h"
#include "app/services/NameOrder.h"
#include "app/state/Log.h"
#include "core/RawValues.h"

#include <algorithm>
#include <set>

namespace tavelle {

AppsSettingsModel::AppsSettingsModel(AppRulesStore& store, AppDirectory& directory, QObject* parent)
    : QObject(parent), store_(store), directory_(directory) {
    connect(&store_, &AppRulesStore::rulesChanged, this, &AppsSettingsModel::rowsChanged);
    connect(&store_, &AppRulesStore::savedChanged, this, &AppsSettingsModel::saveProblemChanged);
}

// Asks the directory once for each id. A name, or the id standing in for it, then stays in names_
// as long as the model lives, unless addApp overwrites it.
std::string AppsSettingsModel::displayName(const std::string& desktopID) {
    if (auto cached = names_.find(desktopID); cached != names_.end())
        return cached->second;
    std::string name = directory_.displayName(desktopID).value_or(desktopID);
    names_[desktopID] = name;
    return name;
}

// Serves both the pane and the import preview, so imported applications are named and sorted like
// those in the list. It is not const because displayName fills the cache.
std::vector<AppsSettingsModel::Row> AppsSettingsModel::rowsOf(const AppRules& rules) {
    std::vector<Row> rows;
    for (const auto& [id, rule] : rules)
        rows.push_back(Row{id, displayName(id), rule});
    sortByName(rows, [](const Row& row) -> const std::string& { return row.name; });
    return rows;
}

std::vector<AppsSettingsModel::Row> AppsSettingsModel::rows() {
    return rowsOf(store_.rules());
}

std::vector<AppEntry> AppsSettingsModel::addableApps() {
    std::vector<AppEntry> apps;
    // The loop keeps the returned list alive until it ends, so entries can be moved out of it. The
    // directory's order is kept.
    for (AppEntry& app : directory_.runningApps())
        if (!store_.rules().count(app.desktopID))
            apps.push_back(std::move(app));
    return apps;
}

std::vector<AppEntry> AppsSettingsModel::addableInstalledApps() {
    // Collected first so that an application that is both installed and running appears in
    // addableApps alone and not in both lists.
    std::set<std::string> running;
    for (const AppEntry& app : directory_.runningApps())
        running.insert(app.desktopID);
    std::vector<AppEntry> apps;
    for (AppEntry& app : directory_.installedApps())
        if (!store_.rules().count(app.desktopID) && !running.count(app.desktopID))
            apps.push_back(std::move(app));
    return apps;
}

void AppsSettingsModel::addApp(const AppEntry& app) {
    // The name must be in the cache before the store is told: rows built in answer to rulesChanged
    // then find it and need not ask the directory.
    names_[app.desktopID] = app.name;
    store_.setRule(AppRule::standard(), app.desktopID);
    setSelection(app.desktopID);
}

void AppsSettingsModel::setSelection(std::optional<std::string> id) {
    if (selection_ == id)
        return;
    selection_ = std::move(id);
    Q_EMIT selectionChanged();
}

void AppsSettingsModel::requestRemoval() {
    // Stays empty without a selection, or when the selected id no longer has a rule; passing it on
    // then clears an earlier request.
    std::optional<Row> row;
    if (selection_) {
        if (auto rule = store_.rules().find(*selection_); rule != store_.rules().end())
            row = Row{rule->first, displayName(rule->first), rule->second};
    }
    setPendingRemoval(std::move(row));
}

void AppsSettingsModel::confirmRemoval() {
    if (!pendingRemoval_)
        return;
    // A copy, because the steps below emit signals and the last one clears pendingRemoval_, while
    // the id is still needed.
    const Row row = *pendingRemoval_;
    store_.removeRule(row.id);
    // The selection may have moved to another row since the request; that one is kept.
    if (selection_ == row.id)
        setSelection(std::nullopt);
    setPendingRemoval(std::nullopt);
}

void AppsSettingsModel::cancelRemoval() {
    setPendingRemoval(std::nullopt);
}

// The row is a snapshot from when the list was built. Reading the store again keeps earlier edits:
// if the mode was set to off and the lock is then switched through the same old row, off stays.
AppRule AppsSettingsModel::currentRule(const Row& row) const {
    auto found = store_.rules().find(row.id);
    return found != store_.rules().end() ? found->second : row.rule;
}

// Every single-field edit ends here. With German locked, clearing the language also drops the
// lock, so a later change to English starts unlocked; switching the lock on without a language
// stores it as off.
void AppsSettingsModel::storeRule(const Row& row, AppRule rule) {
    // A lock without a language means nothing; it must not come back with the next language.
    if (!rule.defaultLanguage)
        rule.lockLanguage = false;
    store_.setRule(rule, row.id);
}

void AppsSettingsModel::setQuoteMode(const Row& row, QuoteMode mode) {
    AppRule rule = currentRule(row);
    rule.quoteMode = mode;
    storeRule(row, rule);
}

void AppsSettingsModel::setDefaultLanguage(const Row& row, std::optional<QuoteLanguage> language) {
    AppRule rule = currentRule(row);
    rule.defaultLanguage = language;
    storeRule(row, rule);
}

std::vector<QuoteLanguage> AppsSettingsModel::languageChoices(const Row& row) const {
    std::vector<QuoteLanguage> choices =
        usersLanguages_ ? usersLanguages_()
                        : std::vector<QuoteLanguage>{QuoteLanguage::german, QuoteLanguage::english};
    // The row's own language must be among the choices even if the user no longer has it, or the
    // current value could not be shown. With German and English as the user's languages and a rule
    // for French, French comes third.
    if (const auto own = currentRule(row).defaultLanguage;
        own && std::ranges::find(choices, *own) == choices.end())
        choices.push_back(*own);
    return choices;
}

void AppsSettingsModel::setLockLanguage(const Row& row, bool on) {
    AppRule rule = currentRule(row);
    rule.lockLanguage = on;
    storeRule(row, rule);
}

QByteArray AppsSettingsModel::exportBytes() const {
    if (auto data = store_.exportData())
        return QByteArray::fromStdString(*data);
    return QByteArrayLiteral("{}");
}

// Only prepares the import: the store stays unchanged until confirmImport. A refused file leaves
// the pending import as it was and sets the problem instead.
void AppsSettingsModel::handleImport(const QString& path) {
    const RulesFile::Result result = RulesFile::read(path);
    if (!result.hasRules()) {
        const RulesFile::Problem problem = *result.problem();
        const auto name = rawValue(problem);
        qCCritical(settingsLog, "Import refused: %.*s", int(name.size()), name.data());
        setImportProblem(problem);
        return;
    }
    PendingImport pending;
    pending.rules = result.rules();
    pending.rows = rowsOf(pending.rules);
    // Each id adds 1 if the store has a rule for it now, else 0: a file with 12 rules, 3 of them
    // for listed applications, gives 3.
    for (const auto& [id, rule] : pending.rules)
        pending.replaced += int(store_.rules().count(id));
    setPendingImport(std::move(pending));
}

// The dialog's own error text goes only to the log; the user sees the same problem as for
// something that is not a file.
void AppsSettingsModel::handleImportFailure(const QString& error) {
    qCCritical(settingsLog, "Import failed: %s", qUtf8Printable(error));
    setImportProblem(RulesFile::Problem::notAFile);
}

void AppsSettingsModel::confirmImport() {
    if (!pendingImport_)
        return;
    // Copied so that the rules outlive any change to pendingImport_ made by receivers of the
    // store's signals during the merge.
    const AppRules rules = pendingImport_->rules;
    store_.mergeRules(rules);
    setPendingImport(std::nullopt);
}

void AppsSettingsModel::cancelImport() {
    setPendingImport(std::nullopt);
}

QString AppsSettingsModel::importTitle() const {
    const qsizetype count = pendingImport_ ? qsizetype(pendingImport_->rows.size()) : 0;
    return tr("Import rules for %1 apps?").arg(count);
}

// Lists at most ten rules: 12 rows give ten lines and "and 2 more", exactly 10 rows give no such
// line. The line about replaced rules follows only when there are some.
QString AppsSettingsModel::importSummary() const {
    if (!pendingImport_)
        return {};
    const auto& rows = pendingImport_->rows;
    QStringList lines;
    for (size_t i = 0; i < rows.size() && i < 10; ++i)
        lines << QString::fromStdString(rows[i].name) + QStringLiteral(": ") +
                     decisionText::ruleSummary(rows[i].rule);
    if (rows.size() > 10)
        lines << tr("and %1 more").arg(qsizetype(rows.size() - 10));
    if (pendingImport_->replaced > 0)
        lines << tr("Replaces the rules of %1 apps already in the list.")
                     .arg(pendingImport_->replaced);
    return lines.join(QLatin1Char('\n'));
}

void AppsSettingsModel::clearImportProblem() {
    setImportProblem(std::nullopt);
}

// Like the two setters below, silent when nothing changes, so cancelling with nothing pending
// emits no signal.
void AppsSettingsModel::setPendingRemoval(std::optional<Row> row) {
    if (pendingRemoval_ == row)
        return;
    pendingRemoval_ = std::move(row);
    Q_EMIT pendingRemovalChanged();
}

void AppsSettingsModel::setPendingImport(std::optional<PendingImport> pending) {
    if (pendingImport_ == pending)
        return;
    pendingImport_ = std::move(pending);
    Q_EMIT pendingImportChanged();
}

// clearImportProblem has to run between two identical failures for the second one to be signalled.
void AppsSettingsModel::setImportProblem(std::optional<RulesFile::Problem> problem) {
    if (importProblem_ == problem)
        return;
    importProblem_ = problem;
    Q_EMIT importProblemChanged();
}

QString AppsSettingsModel::saveProblem() const {
    return SaveProblem::of(store_);
}

} // namespace tavelle
