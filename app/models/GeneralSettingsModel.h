#pragma once

#include "app/services/AppUpdater.h"
#include "app/services/LoginItem.h"
#include "app/state/SettingsStore.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

namespace tavelle {

// The General pane: opening at login, the language choices in plain terms, the updates.
// Properties notify only on a real change.
class GeneralSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchesAtLogin READ launchesAtLogin NOTIFY loginChanged)
    Q_PROPERTY(bool loginNeedsApproval READ loginNeedsApproval NOTIFY loginChanged)
    Q_PROPERTY(QString loginProblem READ loginProblem NOTIFY loginChanged)
    Q_PROPERTY(
        bool checksForUpdates READ checksForUpdates WRITE setChecksForUpdates NOTIFY updatesChanged)
    Q_PROPERTY(
        bool downloadsUpdates READ downloadsUpdates WRITE setDownloadsUpdates NOTIFY updatesChanged)
    Q_PROPERTY(bool useKeyboardLayout READ useKeyboardLayout WRITE setUseKeyboardLayout NOTIFY
                   detectionChanged)
    Q_PROPERTY(int stickyMinutes READ stickyMinutes WRITE setStickyMinutes NOTIFY detectionChanged)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)

public:
    // The choices of "Keep a Window's Language For", in minutes.
    static constexpr int stickyChoices[] = {5, 10, 30};

    GeneralSettingsModel(SettingsStore& store, LoginItem& loginItem, AppUpdater& updater,
                         QObject* parent = nullptr);

    bool launchesAtLogin() const { return launchesAtLogin_; }
    bool loginNeedsApproval() const { return loginNeedsApproval_; }
    // Empty while there is no problem.
    QString loginProblem() const { return loginProblem_; }
    void setLaunchesAtLogin(bool on);

    bool checksForUpdates() const { return checksForUpdates_; }
    void setChecksForUpdates(bool on);
    bool downloadsUpdates() const { return downloadsUpdates_; }
    void setDownloadsUpdates(bool on);
    // Whether this build has an update feed at all; without one the pane says so instead.
    bool hasUpdateFeed() const;
    // The feed's host, named in the footer.
    QString updateHost() const;

    // The languages the user writes in: the stored ones, or the system's with German and
    // English. Only these are recognised.
    std::vector<QuoteLanguage> languages() const;
    // Adds a language at the end, or takes one out; the last one stays.
    void setWritesIn(QuoteLanguage language, bool on);
    // The system's languages as language tags; QLocale's unless given (tests).
    void setSystemLanguages(std::vector<std::string> languages);
    // The choices of "Language When Unsure": the user's languages and the stored one.
    std::vector<QuoteLanguage> fallbackChoices() const;

    std::optional<QuoteLanguage> fallbackLanguage() const;
    void setFallbackLanguage(std::optional<QuoteLanguage> language);
    bool useKeyboardLayout() const;
    void setUseKeyboardLayout(bool on);
    // stickySeconds / 60, rounded toward zero.
    int stickyMinutes() const;
    void setStickyMinutes(int minutes);
    // Why the language settings shown are not saved; empty while they are.
    QString saveProblem() const;

    // A new mail to the support address asking for another language.
    static QUrl requestLanguageUrl();

Q_SIGNALS:
    void loginChanged();
    void updatesChanged();
    void detectionChanged();
    void saveProblemChanged();

private:
    void readLogin();

    SettingsStore& store_;
    LoginItem& loginItem_;
    AppUpdater& updater_;
    bool launchesAtLogin_ = false;
    bool loginNeedsApproval_ = false;
    QString loginProblem_;
    bool checksForUpdates_ = false;
    bool downloadsUpdates_ = false;
    std::optional<std::vector<std::string>> systemLanguages_;
};

} // namespace tavelle
