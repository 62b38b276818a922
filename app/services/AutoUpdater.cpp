/*
 * Fetches a small JSON feed, compares its version with the running one and announces a newer
 * release. Timers call checkIfDue(), which applies the stored time of the last check and hands
 * over to checkForUpdates(); the reply ends in finished(), which parses it and allows the next
 * check. canCheck_ means both that a feed exists and that no check is under way, so one request
 * runs at a time. The two settings and the last check time are kept in the user defaults.
 */
#include "app/services/AutoUpdater.h"

#include "app/state/AppIdentity.h"
#include "app/state/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavelle {

namespace {

constexpr int transferTimeoutMilliseconds = 30'000;
// Checks are looked at this often; one runs only when a day has passed since the last.
constexpr int dueCheckMilliseconds = 60 * 60 * 1000;
// The first look after launch waits a little, so that a check never slows the start.
constexpr int firstLookMilliseconds = 30'000;

// Over the network only with TLS; plain HTTP only to this machine (a local mirror, tests).
bool usableFeed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == "https")
        return true;
    const QString host = url.host();
    return url.scheme() == "http" && (host == "127.0.0.1" || host == "::1" || host == "localhost");
}

// Only the exact texts "true" and "false" count; a missing or different value gives the fallback.
bool storedFlag(const UserDefaults& defaults, const char* key, bool fallback) {
    const QVariant value = defaults.value(QString::fromLatin1(key));
    if (!value.isValid())
        return fallback;
    const QString text = value.toString();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return fallback;
}

} // namespace

AutoUpdater::AutoUpdater(QUrl feed, QVersionNumber running, std::shared_ptr<UserDefaults> defaults,
                         QObject* parent)
    : AppUpdater(parent), feed_(std::move(feed)), running_(std::move(running)),
      defaults_(std::move(defaults)) {
    // An unusable feed becomes the empty URL, so one emptiness test covers both cases below.
    if (!usableFeed(feed_))
        feed_ = QUrl();
    checksAutomatically_ = storedFlag(*defaults_, checksKey, true);
    downloadsAutomatically_ = storedFlag(*defaults_, downloadsKey, false);
    canCheck_ = !feed_.isEmpty();
    // Without a feed network_ stays null and no timer runs. canCheck_ is then false for good,
    // which keeps checkForUpdates() from using the null pointer.
    if (feed_.isEmpty())
        return;
    network_ = std::make_unique<QNetworkAccessManager>();
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(&daily_, &QTimer::timeout, this, &AutoUpdater::checkIfDue);
    daily_.start(dueCheckMilliseconds);
    QTimer::singleShot(firstLookMilliseconds, this, &AutoUpdater::checkIfDue);
}

AutoUpdater::AutoUpdater(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : AutoUpdater(QUrl(QString::fromUtf8(tavelleUpdateFeedUrl.data(),
                                         qsizetype(tavelleUpdateFeedUrl.size()))),
                  QVersionNumber::fromString(
                      QString::fromUtf8(tavelleVersion.data(), qsizetype(tavelleVersion.size()))),
                  std::move(defaults), parent) {}

// Aborting makes the reply emit its finished signal, so it is done here in the body, while the
// members that finished() uses still exist.
AutoUpdater::~AutoUpdater() {
    if (reply_)
        reply_->abort();
}

void AutoUpdater::setChecksAutomatically(bool on) {
    if (std::exchange(checksAutomatically_, on) != on)
        Q_EMIT checksAutomaticallyChanged();
    // Written even when nothing changed, so a choice equal to the default is stored too.
    defaults_->setValue(QString::fromLatin1(checksKey), on ? "true" : "false");
}

void AutoUpdater::setDownloadsAutomatically(bool on) {
    if (std::exchange(downloadsAutomatically_, on) != on)
        Q_EMIT downloadsAutomaticallyChanged();
    defaults_->setValue(QString::fromLatin1(downloadsKey), on ? "true" : "false");
}

void AutoUpdater::setCanCheck(bool on) {
    if (std::exchange(canCheck_, on) != on)
        Q_EMIT canCheckForUpdatesChanged();
}

void AutoUpdater::checkIfDue() {
    if (!checksAutomatically_ || !canCheck_)
        return;
    // A missing or unreadable time gives an invalid date, and the check then counts as due.
    const QDateTime last = QDateTime::fromString(
        defaults_->value(QString::fromLatin1(lastCheckKey)).toString(), Qt::ISODate);
    // With a last check 23 hours ago, 82,800 seconds is below the 86,400 of a day and nothing
    // happens; a later hourly look starts the check.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A last check in the future (a clock set back) does not block checking for ever.
    if (last.isValid() && last <= now && last.secsTo(now) < checkIntervalSeconds)
        return;
    checkForUpdates();
}

// Ignores the daily interval and the automatic setting, but does nothing while another check runs.
void AutoUpdater::checkForUpdates() {
    if (!canCheck_)
        return;
    setCanCheck(false);
    QNetworkRequest request(feed_);
    request.setTransferTimeout(transferTimeoutMilliseconds);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Tavelle/%1").arg(running_.toString()));
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    // Stops an oversized download early. The abort ends the reply with an error, so finished()
    // still runs and allows checking again.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maximumFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void AutoUpdater::finished(QNetworkReply* reply) {
    // The reply is still emitting the signal that led here, so it must not be deleted directly.
    reply->deleteLater();
    // Failed checks are recorded too, so a feed that is down is tried again after a day and not at
    // every hourly look.
    defaults_->setValue(QString::fromLatin1(lastCheckKey),
                        QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(appLog, "The update check of %s failed: %s", qUtf8Printable(feed_.host()),
                  qUtf8Printable(reply->errorString()));
    } else if (auto release = parseFeed(reply->read(maximumFeedBytes + 1))) {
        // Parts compare as numbers, so 1.10.0 is newer than 1.9.0. An equal or older version is
        // passed over silently.
        if (release->version > running_) {
            latest_ = release;
            Q_EMIT updateAvailable(release->version.toString(), release->page);
        }
    } else {
        qCWarning(appLog, "The update feed of %s is not one", qUtf8Printable(feed_.host()));
    }
    // Allowed again before the signal, so a slot on checkFinished can start another check.
    setCanCheck(true);
    Q_EMIT checkFinished();
}

std::optional<AutoUpdater::Release> AutoUpdater::parseFeed(const QByteArray& bytes) {
    // finished() reads up to one byte past the limit, so a feed that is too long arrives as 65,537
    // bytes and is refused, not parsed cut off.
    if (bytes.size() > maximumFeedBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject feed = document.object();
    if (!feed.value("version").isString() || !feed.value("url").isString())
        return std::nullopt;
    qsizetype suffix = 0;
    const QString versionText = feed.value("version").toString();
    // Parsing stops at the first character that is no part of a version: "1.2.0-beta" gives suffix
    // 5 against a length of 10 and is refused below.
    const QVersionNumber version = QVersionNumber::fromString(versionText, &suffix);
    const QUrl page(feed.value("url").toString(), QUrl::StrictMode);
    if (version.isNull() || suffix != versionText.size() || !page.isValid() ||
        (page.scheme() != "https" && page.scheme() != "http") || page.host().isEmpty())
        return std::nullopt;
    return Release{version, page};
}

} // namespace tavelle
