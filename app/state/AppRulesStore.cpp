/*
 * Loads the rules once from the defaults, then edits them in memory and writes them back. Each
 * mutator copies the map, edits the original and hands the copy to changed(), which compares,
 * stores and notifies; a new mutator must end there too. Bytes that fail either the JSON step or
 * the rules step leave the map empty.
 */
#include "app/state/AppRulesStore.h"

#include "app/state/JsonText.h"
#include "app/state/Log.h"

#include <utility>

namespace tavelle {

AppRulesStore::AppRulesStore(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    // A value that does not decode stays stored until the first change replaces it.
    if (auto stored = defaults_->data(QString::fromLatin1(key)))
        if (auto rules = decode(*stored))
            rules_ = std::move(*rules);
}

std::optional<std::string> AppRulesStore::encode(const AppRules& rules) {
    return jsonText::compact(toJson(rules));
}

std::optional<AppRules> AppRulesStore::decode(const QByteArray& bytes) {
    auto json = jsonText::parseStrict(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!json)
        return std::nullopt;
    auto rules = appRulesFromJson(*json);
    if (!rules)
        return std::nullopt;
    return std::move(rules).value();
}

void AppRulesStore::setRules(AppRules rules) {
    AppRules before = std::exchange(rules_, std::move(rules));
    changed(std::move(before));
}

void AppRulesStore::setQuoteMode(QuoteMode mode, const std::string& appID) {
    AppRules before = rules_;
    // An application without a rule starts from the standard one; an existing rule keeps its other
    // fields, because try_emplace does not overwrite.
    auto [entry, inserted] = rules_.try_emplace(appID, AppRule::standard());
    entry->second.quoteMode = mode;
    changed(std::move(before));
}

void AppRulesStore::setRule(const AppRule& rule, const std::string& appID) {
    AppRules before = rules_;
    rules_.insert_or_assign(appID, rule);
    changed(std::move(before));
}

void AppRulesStore::removeRule(const std::string& appID) {
    AppRules before = rules_;
    rules_.erase(appID);
    changed(std::move(before));
}

void AppRulesStore::mergeRules(const AppRules& imported) {
    AppRules before = rules_;
    for (const auto& [appID, rule] : imported)
        rules_.insert_or_assign(appID, rule);
    changed(std::move(before));
}

std::optional<std::string> AppRulesStore::exportData() const {
    return exportText(rules_);
}

std::string AppRulesStore::exportText(const AppRules& rules) {
    return jsonText::prettySorted(toJson(rules));
}

void AppRulesStore::changed(AppRules before) {
    // An edit that alters nothing ends here, so a write that failed earlier is tried again only at
    // the next real change.
    if (before == rules_)
        return;
    bool stored = false;
    if (auto bytes = encode(rules_))
        stored = defaults_->setData(QString::fromLatin1(key), QByteArray::fromStdString(*bytes));
    if (!stored)
        qCCritical(settingsLog, "The app rules could not be stored in %s",
                   qUtf8Printable(defaults_->location()));
    // Listeners hear of the change even when the write failed, since memory leads. isSaved() is
    // updated only afterwards, so a directly connected slot still sees the previous write's
    // result.
    Q_EMIT rulesChanged();
    noteWrite(stored);
    if (onChange_)
        onChange_(rules_);
}

void AppRulesStore::noteWrite(bool stored) {
    // Signals only when the result flips: writes that go well, fail, fail, go well emit twice.
    if (std::exchange(saved_, stored) != stored)
        Q_EMIT savedChanged();
}

} // namespace tavelle
