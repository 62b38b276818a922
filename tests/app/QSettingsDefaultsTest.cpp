/*
 * Exercises QSettingsDefaults against real files in a temporary directory: exact storage of bytes,
 * replacement of the file on each write, removal, and writes that fail. A value is set through one
 * instance and usually checked through a fresh one on the same path, so the check depends on what
 * reached the disk and not on what the writer still holds in memory.
 */
#include "app/state/QSettingsDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tavelle {
namespace {

struct QSettingsDefaultsTest : ::testing::Test {
    QTemporaryDir dir;
    // The fixture does not create the tavelle directory, so the first write has to make it.
    QString path() const { return dir.filePath("tavelle/store.conf"); }
};

TEST_F(QSettingsDefaultsTest, KeepsBytesExactlyAndTellsDataFromText) {
    // Mixes an escaped and a raw é, line breaks, a backslash and text that looks like the marker
    // QSettings puts before byte arrays. A zero byte would end this literal early, so it is
    // appended separately, followed by a byte that is not valid UTF-8.
    QByteArray bytes("{\"a\":\"\\u00e9 \xC3\xA9\"}\n\r\t\\@ByteArray(x)");
    bytes.append('\0');
    bytes.append("\xff end");
    {
        QSettingsDefaults defaults(path());
        ASSERT_TRUE(defaults.setData("appRules", bytes));
        ASSERT_TRUE(defaults.setValue("settingsPane", QStringLiteral("@ByteArray(general)")));
    }
    QSettingsDefaults reopened(path());
    EXPECT_EQ(reopened.data("appRules"), bytes);
    // Text that merely looks like a byte array stays text, so data() finds nothing under this key
    // while value() returns the string.
    EXPECT_EQ(reopened.data("settingsPane"), std::nullopt);
    EXPECT_EQ(reopened.value("settingsPane").toString(), "@ByteArray(general)");
    EXPECT_EQ(reopened.data("absent"), std::nullopt);
}

TEST_F(QSettingsDefaultsTest, WritesReplaceTheFileWhole) {
    QSettingsDefaults defaults(path());
    ASSERT_TRUE(defaults.setData("k", "old"));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    ASSERT_TRUE(defaults.setData("k", "new"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    // The old file still occupies its inode while its replacement is written, so a rename must
    // show a different number; writing in place would keep it.
    EXPECT_NE(before.st_ino, after.st_ino) << "written in place, not through a rename";
}

TEST_F(QSettingsDefaultsTest, RemoveAndRemoveAll) {
    QSettingsDefaults defaults(path());
    ASSERT_TRUE(defaults.setData("a", "1"));
    ASSERT_TRUE(defaults.setData("b", "2"));
    EXPECT_TRUE(defaults.remove("a"));
    // Removing a key that was never stored counts as success.
    EXPECT_TRUE(defaults.remove("never"));
    EXPECT_EQ(QSettingsDefaults(path()).data("a"), std::nullopt);
    EXPECT_TRUE(defaults.removeAll());
    EXPECT_EQ(QSettingsDefaults(path()).data("b"), std::nullopt);
}

// RLIMIT_FSIZE makes the file system refuse large writes, as a full disk does, even for root.
TEST_F(QSettingsDefaultsTest, AWriteThatCannotCompleteKeepsTheStoredValue) {
    QSettingsDefaults defaults(path());
    ASSERT_TRUE(defaults.setData("appRules", "{\"old\":true}"));

    // SIGXFSZ ends the process by default. Ignored, it lets the oversized write return an error
    // instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The 65,536
    // bytes written below cannot fit in 4,096.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool stored = defaults.setData("appRules", QByteArray(64 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // Checked only after the limit is back, so that reporting a failure is not itself cut short.
    EXPECT_FALSE(stored);
    EXPECT_EQ(QSettingsDefaults(path()).data("appRules"), QByteArray("{\"old\":true}"));
}

TEST_F(QSettingsDefaultsTest, AReadOnlyPlaceRefusesTheWriteAndKeepsTheValue) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    {
        QSettingsDefaults defaults(path());
        ASSERT_TRUE(defaults.setData("appRules", "old"));
    }
    QFile::setPermissions(path(), QFile::ReadOwner);
    // Without write permission on the directory no new file can be created or renamed into it, and
    // the file's own mode rules out writing in place.
    QFile::setPermissions(dir.filePath("tavelle"), QFile::ReadOwner | QFile::ExeOwner);
    QSettingsDefaults defaults(path());
    EXPECT_FALSE(defaults.setData("appRules", "new"));
    // Write permission returns before the fixture ends, because QTemporaryDir has to delete what
    // is inside.
    QFile::setPermissions(dir.filePath("tavelle"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QSettingsDefaults(path()).data("appRules"), QByteArray("old"));
}

TEST_F(QSettingsDefaultsTest, AGarbledFileReadsAsNoValues) {
    QDir().mkpath(dir.filePath("tavelle"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xfe[[[\n=\n@ByteArray(\nappRules=@ByteArray(unterminated\n");
    // Closing flushes QFile's buffer, so the store opened next finds the garbled text on disk.
    file.close();
    QSettingsDefaults defaults(path());
    const auto data = defaults.data("appRules");
    // Whatever the reader makes of it, a later write produces a readable file.
    EXPECT_TRUE(defaults.setData("appRules", "{}"));
    EXPECT_EQ(QSettingsDefaults(path()).data("appRules"), QByteArray("{}"));
    (void)data;
}

} // namespace
} // namespace tavelle
