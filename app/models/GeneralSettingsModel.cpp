/*
 * Backs the General pane from two kinds of source. Login and update states are copies, taken from
 * the services at construction and refreshed in the setters, so a change made elsewhere shows up
 * only after the next setter call or in a new model. Language, keyboard and sticky settings are
 * not copied: their getters read the store each time, their setters go through its modify, and the
 * store's signals are passed on as the model's own.
 */
#include "app/models/GeneralSettingsModel.h"

#include "app/models/SaveProblem.h"

#include "app/state/AppIdentity.h"
#include "app/state/Log.h"
#include "core/QuoteStyles.h"

#include <QLocale>
#include <algorithm>

#include <cmath>

namespace tavelle {

GeneralSettingsModel::GeneralSettingsModel(SettingsStore& store, LoginItem& loginItem,
                                           AppUpdater& updater, QObject* parent)
    : QObject(parent), store_(store), loginItem_(loginItem), updater_(updater),
      launchesAtLogin_(loginItem.isEnabled()), loginNeedsApproval_(loginItem.needsApproval()),
      checksForUpdates_(updater.checksAutomatically()),
      downloadsUpdates_(updater.downloadsAutomatically()) {
    connect(&store_, &SettingsStore::detectionChanged, this,
            &GeneralSettingsModel::detectionChanged);
    connect(&store_, &SettingsStore::savedChanged, this,
            &GeneralSettingsModel::saveProblemChanged);
}

QString GeneralSettingsModel::saveProblem() const {
    return SaveProblem::of(store_);
}

// Whatever the attempt returned, both states are read back from the login item, so the pane shows
// what really holds and not what was asked for. The values from before are kept to send at most
// one signal, and none if nothing changed. A repeated failure with the same message is silent too.
void GeneralSettingsModel::setLaunchesAtLogin(bool on) {
    const QString problemBefore = loginProblem_;
    if (auto error = loginItem_.setEnabled(on)) {
        qCCritical(settingsLog, "Launch at login %d failed: %s", int(on), qUtf8Printable(*error));
        loginProblem_ = tr("Couldn’t change this. Try again, or add Tavelle to your desktop’s "
                           "startup applications.");
    } else {
        loginProblem_.clear();
    }
    const bool wasEnabled = launchesAtLogin_, neededApproval = loginNeedsApproval_;
    launchesAtLogin_ = loginItem_.isEnabled();
    loginNeedsApproval_ = loginItem_.needsApproval();
    if (launchesAtLogin_ != wasEnabled || loginNeedsApproval_ != neededApproval ||
        loginProblem_ != problemBefore)
        Q_EMIT loginChanged();
}

void GeneralSettingsModel::setChecksForUpdates(bool on) {
    if (checksForUpdates_ == on)
        return;
    // Stored before the updater is told and the signal goes out, so a slot that reads the property
    // sees the new value, and a repeated call with it stops at the check above.
    checksForUpdates_ = on;
    updater_.setChecksAutomatically(on);
    Q_EMIT updatesChanged();
}

void GeneralSettingsModel::setDownloadsUpdates(bool on) {
    if (downloadsUpdates_ == on)
        return;
    downloadsUpdates_ = on;
    updater_.setDownloadsAutomatically(on);
    Q_EMIT updatesChanged();
}

bool GeneralSettingsModel::hasUpdateFeed() const {
    return !tavelleUpdateFeedUrl.empty();
}

QString GeneralSettingsModel::updateHost() const {
    // The length is passed along because the data is not taken to end in a null character.
    return QUrl(QString::fromUtf8(tavelleUpdateFeedUrl.data(),
                                  qsizetype(tavelleUpdateFeedUrl.size())))
        .host();
}

namespace {

std::vector<std::string> localeLanguages() {
    std::vector<std::string> tags;
    for (const QString& tag : QLocale::system().uiLanguages())
        tags.push_back(tag.toStdString());
    return tags;
}

} // namespace

// A given list replaces the locale's even when it is empty, since the optional then holds a value.
// The signal goes out without a comparison, as the languages shown may depend on this list.
void GeneralSettingsModel::setSystemLanguages(std::vector<std::string> languages) {
    systemLanguages_ = std::move(languages);
    Q_EMIT detectionChanged();
}

std::vector<QuoteLanguage> GeneralSettingsModel::languages() const {
    return QuoteStyles(effectiveLanguages(store_.detection().languages,
                                          systemLanguages_ ? *systemLanguages_ : localeLanguages()))
        .languages();
}

// Works on the effective list, not the stored one, so the first real change writes the system's
// languages into the store as well; from then on the stored list is no longer empty.
void GeneralSettingsModel::setWritesIn(QuoteLanguage language, bool on) {
    const std::vector<std::string> current = effectiveLanguages(
        store_.detection().languages, systemLanguages_ ? *systemLanguages_ : localeLanguages());
    std::vector<std::string> next;
    bool present = false;
    for (const std::string& code : current) {
        // Codes are compared by the language they map to, so switching a language off removes each
        // code that stands for it, and switching it on adds no second code beside one already
        // there.
        const bool same = quoteLanguageFromCode(code) == language;
        present = present || same;
        if (!same || on)
            next.push_back(code);
    }
    if (on && !present)
        next.emplace_back(rawValue(language));
    // With codes for two languages A and B, switching A off stores B alone. Switching B off as
    // well would leave nothing, so the call ends here and B stays. Switching on a language already
    // present gives an equal list and no write.
    if (next.empty() || next == current)
        return;
    store_.modify([&](DetectionSettings& d) { d.languages = next; });
}

std::vector<QuoteLanguage> GeneralSettingsModel::fallbackChoices() const {
    std::vector<QuoteLanguage> choices = languages();
    // A stored fallback can be a language the user has since taken out. It is added at the end so
    // that the current choice still appears in the list, and the search keeps it from appearing
    // twice.
    if (const auto stored = fallbackLanguage();
        stored && std::ranges::find(choices, *stored) == choices.end())
        choices.push_back(*stored);
    return choices;
}

std::optional<QuoteLanguage> GeneralSettingsModel::fallbackLanguage() const {
    return store_.detection().fallbackLanguage;
}

void GeneralSettingsModel::setFallbackLanguage(std::optional<QuoteLanguage> language) {
    store_.modify([&](DetectionSettings& d) { d.fallbackLanguage = language; });
}

bool GeneralSettingsModel::useKeyboardLayout() const {
    return store_.detection().useKeyboardLayout;
}

void GeneralSettingsModel::setUseKeyboardLayout(bool on) {
    store_.modify([&](DetectionSettings& d) { d.useKeyboardLayout = on; });
}

int GeneralSettingsModel::stickyMinutes() const {
    // 90 seconds read as 1 minute and 59 as 0. Writing the minutes shown back therefore drops the
    // odd seconds: 90 becomes 60.
    return int(std::trunc(store_.detection().stickySeconds / 60));
}

void GeneralSettingsModel::setStickyMinutes(int minutes) {
    store_.modify([&](DetectionSettings& d) { d.stickySeconds = double(minutes) * 60; });
}

QUrl GeneralSettingsModel::requestLanguageUrl() {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(
        QString::fromUtf8(tavelleSupportAddress.data(), qsizetype(tavelleSupportAddress.size())));
    // Subject and body are encoded separately before they are joined, so that an & or = in a
    // translation cannot split the query. The two line breaks at the end of the body become
    // %0A%0A, and strict mode takes the text as already encoded.
    const QByteArray subject = QUrl::toPercentEncoding(tr("Another language for Tavelle"));
    const QByteArray body = QUrl::toPercentEncoding(tr("Please add this language:") + "\n\n");
    url.setQuery(QString::fromLatin1("subject=" + subject + "&body=" + body), QUrl::StrictMode);
    return url;
}

} // namespace tavelle
