#pragma once

#include "app/services/AppUpdater.h"
#include "app/state/UserDefaults.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tavelle {

// Checks a release feed once a day, and when the user asks. The feed is a small JSON object,
// {"version": "1.2.0", "url": "https://…"}; a newer version is announced with its page. Found
// releases are never downloaded or run from here: the user installs them as any other
// package.
class AutoUpdater final : public AppUpdater {
    Q_OBJECT

public:
    struct Release {
        QVersionNumber version;
        QUrl page;
        bool operator==(const Release&) const = default;
    };

    static constexpr const char* checksKey = "updaterChecksAutomatically";
    static constexpr const char* downloadsKey = "updaterDownloadsAutomatically";
    static constexpr const char* lastCheckKey = "updaterLastCheck";
    static constexpr qint64 maximumFeedBytes = 64 * 1024;
    static constexpr int checkIntervalSeconds = 24 * 60 * 60;

    // An empty or unusable feed makes an updater that can never check.
    AutoUpdater(QUrl feed, QVersionNumber running, std::shared_ptr<UserDefaults> defaults,
                QObject* parent = nullptr);
    // The feed of this build.
    explicit AutoUpdater(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~AutoUpdater() override;

    bool canCheckForUpdates() const override { return canCheck_; }
    bool checksAutomatically() const override { return checksAutomatically_; }
    void setChecksAutomatically(bool on) override;
    bool downloadsAutomatically() const override { return downloadsAutomatically_; }
    void setDownloadsAutomatically(bool on) override;
    void checkForUpdates() override;

    // Checks when checking automatically and a day has passed since the last check; the
    // timers call it.
    void checkIfDue();

    // The feed's host, for the settings footer; empty without a feed.
    QString feedHost() const { return feed_.host(); }
    std::optional<Release> latestRelease() const { return latest_; }
    // Reads a feed; none when it is not one.
    static std::optional<Release> parseFeed(const QByteArray& bytes);

Q_SIGNALS:
    // A release newer than the running program was found.
    void updateAvailable(const QString& version, const QUrl& page);
    // A check ended, found something or not.
    void checkFinished();

private:
    void setCanCheck(bool on);
    void finished(QNetworkReply* reply);

    QUrl feed_;
    QVersionNumber running_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    QTimer daily_;
    bool canCheck_ = false;
    bool checksAutomatically_ = true;
    bool downloadsAutomatically_ = false;
    std::optional<Release> latest_;
};

} // namespace tavelle
