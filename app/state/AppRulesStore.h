#pragma once

#include "app/state/AppRules.h"
#include "app/state/UserDefaults.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavelle {

// The per-application rules, kept under "appRules" as compact JSON bytes. The dictionary in
// memory is authoritative; the stored value follows every real change at once.
class AppRulesStore : public QObject {
    Q_OBJECT

public:
    static constexpr const char* key = "appRules";
    using ChangeCallback = std::function<void(const AppRules&)>;

    explicit AppRulesStore(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    const AppRules& rules() const { return rules_; }
    void setRules(AppRules rules);
    void setQuoteMode(QuoteMode mode, const std::string& appID);
    void setRule(const AppRule& rule, const std::string& appID);
    void removeRule(const std::string& appID);
    void mergeRules(const AppRules& imported);

    // The whole dictionary as a rules file.
    std::optional<std::string> exportData() const;

    // The single listener, replaced by each assignment; called after the write.
    void setOnChange(ChangeCallback callback) { onChange_ = std::move(callback); }

    // A rules file of the given rules: pretty-printed, member names sorted.
    static std::string exportText(const AppRules& rules);

    // The compact bytes the store keeps.
    static std::optional<std::string> encode(const AppRules& rules);
    // All stored rules or none.
    static std::optional<AppRules> decode(const QByteArray& bytes);

    // Whether the stored value holds what is in memory: false after a write failed, until a
    // later one lands. Where it is stored: the defaults' location.
    bool isSaved() const { return saved_; }
    QString location() const { return defaults_->location(); }

Q_SIGNALS:
    void rulesChanged();
    void savedChanged();

private:
    void noteWrite(bool stored);

    void changed(AppRules before);

    std::shared_ptr<UserDefaults> defaults_;
    AppRules rules_;
    ChangeCallback onChange_;
    bool saved_ = true;
};

} // namespace tavelle
