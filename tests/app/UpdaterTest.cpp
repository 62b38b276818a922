/*
 * Tests the updater without a feed and the one that reads a release feed, with a small HTTP server
 * inside the test process. Server and updater share one event loop, so nothing is answered until a
 * test waits; that lets a test look at the state between the start of a check and its end. The
 * server counts requests, which shows whether a check really went out, and in-memory defaults
 * carry the settings and the time of the last check from one updater to the next.
 */
#include "app/services/AppUpdater.h"
#include "app/services/AutoUpdater.h"
#include "tests/app/InMemoryDefaults.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace tavelle {
namespace {

// A release feed served on loopback: answers every request with the body it holds.
class FeedServer {
public:
    // Port 0 lets the system choose a free port, which url() reads back, so servers in different
    // tests do not collide.
    FeedServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Counted before anything is written, so the number is up to date by the time
                    // a client sees its answer.
                    ++requests;
                    if (hangs)
                        return;
                    socket->write("HTTP/1.1 " + status +
                                  "\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending bytes have been sent, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_.serverPort()));
    }

    QByteArray status = "200 OK";
    QByteArray body;
    bool hangs = false;
    int requests = 0;

private:
    QTcpServer server_;
};

// The spy starts here, so a signal sent before the call is missed. That suits a check just
// started, because its answer needs the event loop, which first runs inside wait.
bool waitFor(QObject* sender, const char* signal, int milliseconds = 5000) {
    QSignalSpy spy(sender, signal);
    return spy.wait(milliseconds);
}

TEST(NoUpdater, NeverChecksAndKeepsSettingsInMemory) {
    NoUpdater updater;
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_TRUE(updater.checksAutomatically());
    EXPECT_FALSE(updater.downloadsAutomatically());
    QSignalSpy spy(&updater, &AppUpdater::checksAutomaticallyChanged);
    updater.setChecksAutomatically(false);
    updater.setChecksAutomatically(false);
    updater.setDownloadsAutomatically(true);
    // The second call with the same value sends no signal.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(updater.checksAutomatically());
    EXPECT_TRUE(updater.downloadsAutomatically());
    updater.checkForUpdates();
}

TEST(AutoUpdater, WithoutAFeedItCannotCheck) {
    // Each feed fails for its own reason: empty, not a web address, not a URL, no host, and plain
    // HTTP to another machine. The tests below use plain HTTP too, but on loopback, where it is
    // accepted.
    for (const char* feed : {"", "file:///etc/passwd", "not a url", "https://",
                             "http://updates.example.org/feed.json"}) {
        AutoUpdater updater(QUrl(feed), QVersionNumber(1, 0),
                            std::make_shared<testing::InMemoryDefaults>());
        EXPECT_FALSE(updater.canCheckForUpdates()) << feed;
        EXPECT_TRUE(updater.feedHost().isEmpty()) << feed;
    }
}

TEST(AutoUpdater, AnnouncesANewerReleaseAndCannotCheckWhileChecking) {
    FeedServer feed;
    feed.body = R"({"version": "1.2.0", "url": "https://example.org/releases/1.2.0"})";
    auto defaults = std::make_shared<testing::InMemoryDefaults>();
    AutoUpdater updater(feed.url(), QVersionNumber(1, 1, 3), defaults);
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(updater.feedHost(), "127.0.0.1");
    QSignalSpy available(&updater, &AutoUpdater::updateAvailable);
    QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);

    updater.checkForUpdates();
    // The state changes during the call itself, before any network traffic, so a second call right
    // after it can be ignored.
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates(); // ignored while one runs
    ASSERT_TRUE(waitFor(&updater, SIGNAL(checkFinished())));
    EXPECT_TRUE(updater.canCheckForUpdates());
    // One signal when the check starts and one when it ends.
    EXPECT_EQ(canCheck.count(), 2);
    EXPECT_EQ(feed.requests, 1);
    ASSERT_EQ(available.count(), 1);
    EXPECT_EQ(available[0][0].toString(), "1.2.0");
    // Read only after the assertion above has shown that a release was announced, since the
    // optional would otherwise be empty.
    EXPECT_EQ(updater.latestRelease()->page, QUrl("https://example.org/releases/1.2.0"));
    EXPECT_TRUE(defaults->values.contains(AutoUpdater::lastCheckKey));
}

TEST(AutoUpdater, QuietAboutOlderReleasesBadFeedsAndErrors) {
    struct Case {
        QByteArray status;
        QByteArray body;
    };
    // In order: the installed version itself, an older one, a link that is not a web page, a
    // version with a suffix, a version given as a number, a body that is not JSON, 100 KiB of
    // blanks, and a good release under an error status. The link row uses the raw string delimiter
    // j because alert(1)" contains the two characters that would end a plain raw string.
    const Case cases[] = {
        {"200 OK", R"({"version": "1.1.3", "url": "https://example.org/"})"},
        {"200 OK", R"({"version": "0.9", "url": "https://example.org/"})"},
        {"200 OK", R"j({"version": "2.0", "url": "javascript:alert(1)"})j"},
        {"200 OK", R"({"version": "2.0-beta", "url": "https://example.org/"})"},
        {"200 OK", R"({"version": 2, "url": "https://example.org/"})"},
        {"200 OK", "<html>not a feed</html>"},
        {"200 OK", QByteArray(100 * 1024, ' ')},
        {"404 Not Found", R"({"version": "9.0", "url": "https://example.org/"})"},
    };
    for (const Case& c : cases) {
        FeedServer feed;
        feed.status = c.status;
        feed.body = c.body;
        AutoUpdater updater(feed.url(), QVersionNumber(1, 1, 3),
                            std::make_shared<testing::InMemoryDefaults>());
        QSignalSpy available(&updater, &AutoUpdater::updateAvailable);
        updater.checkForUpdates();
        // The end of a check is signalled for failures too; without that, the updater would seem
        // busy for good.
        ASSERT_TRUE(waitFor(&updater, SIGNAL(checkFinished()))) << c.body.left(60).data();
        EXPECT_EQ(available.count(), 0) << c.body.left(60).data();
        EXPECT_TRUE(updater.canCheckForUpdates());
    }
}

TEST(AutoUpdater, SettingsPersistAcrossLaunches) {
    auto defaults = std::make_shared<testing::InMemoryDefaults>();
    {
        // The block destroys this updater before the next one is made, as a restart would. An
        // empty feed address does not stop the settings from being stored.
        AutoUpdater updater(QUrl(), QVersionNumber(1), defaults);
        EXPECT_TRUE(updater.checksAutomatically());
        EXPECT_FALSE(updater.downloadsAutomatically());
        QSignalSpy spy(&updater, &AppUpdater::downloadsAutomaticallyChanged);
        updater.setChecksAutomatically(false);
        updater.setDownloadsAutomatically(true);
        updater.setDownloadsAutomatically(true);
        EXPECT_EQ(spy.count(), 1);
    }
    AutoUpdater again(QUrl(), QVersionNumber(1), defaults);
    EXPECT_FALSE(again.checksAutomatically());
    EXPECT_TRUE(again.downloadsAutomatically());
}

} // namespace
} // namespace tavelle

namespace tavelle {
namespace {

// One request of our own to the feed, answered: the event loop has run meanwhile, so a check
// the updater had started or scheduled would have shown by now.
void roundTripTo(FeedServer& feed) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, feed.url().port());
    // This succeeds before the server code has run, because the system completes the connection
    // for a listening socket. The request is read and answered only once the event loop runs
    // below.
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("GET /feed.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The server closes the connection after its answer, so the disconnect marks the end of the
    // round trip.
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    ASSERT_TRUE(closed.wait(5000));
}

TEST(AutoUpdater, ChecksByItselfOnceADay) {
    struct Case {
        const char* what;
        // Negative values lie in the future: -86400 becomes a last check one day ahead of now.
        std::optional<qint64> lastCheckSecondsAgo; // none: never checked
        bool checksAutomatically;
        bool checks;
    };
    const Case cases[] = {
        {"never checked", std::nullopt, true, true},
        {"checked two days ago", 2 * 86400, true, true},
        {"checked an hour ago", 3600, true, false},
        {"checked in the future, the clock set back", -86400, true, true},
        {"never checked, but automatic checks off", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        FeedServer feed;
        feed.body = R"({"version": "0.1", "url": "https://example.org/"})";
        auto defaults = std::make_shared<testing::InMemoryDefaults>();
        // Stored before the updater is made, as an earlier launch would have left it.
        if (c.lastCheckSecondsAgo)
            defaults->values.insert(AutoUpdater::lastCheckKey, QDateTime::currentDateTimeUtc()
                                                                   .addSecs(-*c.lastCheckSecondsAgo)
                                                                   .toString(Qt::ISODate));
        AutoUpdater updater(feed.url(), QVersionNumber(1), defaults);
        updater.setChecksAutomatically(c.checksAutomatically);
        // Must exist before the check starts, as the check may already finish during the round
        // trip.
        QSignalSpy finished(&updater, &AutoUpdater::checkFinished);
        updater.checkIfDue();
        roundTripTo(feed);
        if (c.checks) {
            // Waiting only notices new signals, so waiting for a check that has already finished
            // would run into the timeout.
            if (finished.isEmpty()) {
                ASSERT_TRUE(finished.wait(5000)) << c.what;
            }
            // One request is the updater's and one comes from the round trip, which is why the
            // count is 1 when no check is due.
            EXPECT_EQ(feed.requests, 2) << c.what;
        } else {
            EXPECT_EQ(feed.requests, 1) << c.what;
            EXPECT_TRUE(finished.isEmpty()) << c.what;
            // No finished signal could also mean a check still running; being able to check rules
            // that out.
            EXPECT_TRUE(updater.canCheckForUpdates()) << c.what << ": a check is under way";
        }
    }
}

} // namespace
} // namespace tavelle
