#pragma once

#include "app/services/AppDirectory.h"
#include "app/state/AppRulesStore.h"
#include "app/state/RulesFile.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// The Apps pane: the applications with their own rule, adding, editing and removing rules,
// and the rules file. The dialogs follow the three pending fields: set shows, clear hides.
class AppsSettingsModel : public QObject {
    Q_OBJECT

public:
    struct Row {
        std::string id;
        std::string name;
        AppRule rule;
        bool operator==(const Row&) const = default;
    };
    struct PendingImport {
        AppRules rules;
        std::vector<Row> rows;
        int replaced = 0;
        bool operator==(const PendingImport&) const = default;
    };
    enum class Field { quoteMode, defaultLanguage, lockLanguage };

    AppsSettingsModel(AppRulesStore& store, AppDirectory& directory, QObject* parent = nullptr);

    // The store's rules by display name, as people sort.
    std::vector<Row> rows();
    // The directory's name, else the desktop id; cached either way.
    std::string displayName(const std::string& desktopID);
    bool hasRule(const std::string& desktopID) const { return store_.rules().count(desktopID) > 0; }
    // Running applications without a rule.
    std::vector<AppEntry> addableApps();
    // Installed applications without a rule that are not running.
    std::vector<AppEntry> addableInstalledApps();
    void addApp(const AppEntry& app);

    const std::optional<std::string>& selection() const { return selection_; }
    void setSelection(std::optional<std::string> id);

    const std::optional<Row>& pendingRemoval() const { return pendingRemoval_; }
    void requestRemoval();
    void confirmRemoval();
    void cancelRemoval();

    // The row's rule as the store has it now (the row's own when the store has none).
    AppRule currentRule(const Row& row) const;
    void setQuoteMode(const Row& row, QuoteMode mode);
    void setDefaultLanguage(const Row& row, std::optional<QuoteLanguage> language);
    // The languages a row's language may be: the user's (German and English unless told) and
    // the row's own.
    std::vector<QuoteLanguage> languageChoices(const Row& row) const;
    void setUsersLanguages(std::function<std::vector<QuoteLanguage>()> languages) {
        usersLanguages_ = std::move(languages);
    }
    void setLockLanguage(const Row& row, bool on);

    // The rules file's bytes; "{}" when they cannot be made.
    QByteArray exportBytes() const;
    // The chosen file, or the dialog's error.
    void handleImport(const QString& path);
    void handleImportFailure(const QString& error);
    const std::optional<PendingImport>& pendingImport() const { return pendingImport_; }
    void confirmImport();
    void cancelImport();
    QString importTitle() const;
    QString importSummary() const;

    const std::optional<RulesFile::Problem>& importProblem() const { return importProblem_; }
    // Why the rules shown are not saved; empty while they are.
    QString saveProblem() const;
    void clearImportProblem();

Q_SIGNALS:
    void rowsChanged();
    void selectionChanged();
    void pendingRemovalChanged();
    void pendingImportChanged();
    void importProblemChanged();
    void saveProblemChanged();

private:
    std::vector<Row> rowsOf(const AppRules& rules);
    void storeRule(const Row& row, AppRule rule);
    void setPendingRemoval(std::optional<Row> row);
    void setPendingImport(std::optional<PendingImport> pending);
    void setImportProblem(std::optional<RulesFile::Problem> problem);

    AppRulesStore& store_;
    AppDirectory& directory_;
    std::map<std::string, std::string> names_;
    std::optional<std::string> selection_;
    std::optional<Row> pendingRemoval_;
    std::optional<PendingImport> pendingImport_;
    std::optional<RulesFile::Problem> importProblem_;
    std::function<std::vector<QuoteLanguage>()> usersLanguages_;
};

} // namespace tavelle
