/*
 * Checks a settings store kept in an INI file: what it writes, how it behaves when writing fails,
 * and that its files and those of QSettings can be read by either side. Most checks open a second
 * IniFileDefaults on the same path, so they see what reached the disk and not what the first
 * object remembers. Failures are provoked with a file size limit, with permissions and with
 * garbled content. An inotify watch shows that reading leaves the folders untouched.
 */
#include "app/state/IniFileDefaults.h"

#include "tests/CaseName.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tavelle {
namespace {

struct IniFileDefaultsTest : ::testing::Test {
    QTemporaryDir dir;
    // The tavelle folder does not exist at first, so the first write has to create it. Tests that
    // place files by hand make it themselves.
    QString path() const { return dir.filePath("tavelle/store.conf"); }
};

TEST_F(IniFileDefaultsTest, KeepsBytesExactlyAndTellsDataFromText) {
    // Mixes an escape sequence, UTF-8, line breaks and text that looks like the file's own
    // notation for bytes. The NUL is appended separately because construction from a literal stops
    // at the first one.
    QByteArray bytes("{\"a\":\"\\u00e9 \xC3\xA9\"}\n\r\t\\@ByteArray(x)");
    bytes.append('\0');
    bytes.append("\xff end");
    {
        IniFileDefaults defaults(path());
        ASSERT_TRUE(defaults.setData("appRules", bytes));
        ASSERT_TRUE(defaults.setValue("settingsPane", QStringLiteral("@ByteArray(general)")));
    }
    IniFileDefaults reopened(path());
    EXPECT_EQ(reopened.data("appRules"), bytes);
    // Asking for data must not convert: the value was stored as text, so data() finds nothing,
    // although the text itself looks like bytes.
    EXPECT_EQ(reopened.data("settingsPane"), std::nullopt);
    EXPECT_EQ(reopened.value("settingsPane").toString(), "@ByteArray(general)");
    EXPECT_EQ(reopened.data("absent"), std::nullopt);
}

TEST_F(IniFileDefaultsTest, WritesReplaceTheFileWhole) {
    IniFileDefaults defaults(path());
    ASSERT_TRUE(defaults.setData("k", "old"));
    // The old file still exists while its replacement is written, so the two cannot share an inode
    // number. An unchanged number would mean the old file was overwritten.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &before), 0);
    ASSERT_TRUE(defaults.setData("k", "new"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "written in place, not through a rename";
}

TEST_F(IniFileDefaultsTest, RemoveAndRemoveAll) {
    IniFileDefaults defaults(path());
    ASSERT_TRUE(defaults.setData("a", "1"));
    ASSERT_TRUE(defaults.setData("b", "2"));
    EXPECT_TRUE(defaults.remove("a"));
    // Removing a key that was never stored counts as success.
    EXPECT_TRUE(defaults.remove("never"));
    EXPECT_EQ(IniFileDefaults(path()).data("a"), std::nullopt);
    EXPECT_TRUE(defaults.removeAll());
    EXPECT_EQ(IniFileDefaults(path()).data("b"), std::nullopt);
}

// RLIMIT_FSIZE makes the file system refuse large writes, as a full disk does, even for root.
TEST_F(IniFileDefaultsTest, AWriteThatCannotCompleteKeepsTheStoredValue) {
    IniFileDefaults defaults(path());
    ASSERT_TRUE(defaults.setData("appRules", "{\"old\":true}"));

    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the store can report.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Lowers just the soft limit, which a process without privileges may raise again. The 64 KiB
    // value exceeds the 4096 bytes; the value already stored does not.
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and the handler are restored, so they do not
    // affect the checks.
    const bool stored = defaults.setData("appRules", QByteArray(64 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(stored);
    EXPECT_EQ(IniFileDefaults(path()).data("appRules"), QByteArray("{\"old\":true}"));
}

TEST_F(IniFileDefaultsTest, AReadOnlyPlaceRefusesTheWriteAndKeepsTheValue) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    {
        IniFileDefaults defaults(path());
        ASSERT_TRUE(defaults.setData("appRules", "old"));
    }
    QFile::setPermissions(path(), QFile::ReadOwner);
    // Without write permission on the folder no new file can be created or renamed in it, so a
    // read-only file alone would not be enough here. The execute permission stays so that the file
    // can still be reached.
    QFile::setPermissions(dir.filePath("tavelle"), QFile::ReadOwner | QFile::ExeOwner);
    IniFileDefaults defaults(path());
    EXPECT_FALSE(defaults.setData("appRules", "new"));
    // Restored before the last check, as the temporary folder could not be emptied otherwise.
    QFile::setPermissions(dir.filePath("tavelle"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(IniFileDefaults(path()).data("appRules"), QByteArray("old"));
}

TEST_F(IniFileDefaultsTest, AGarbledFileReadsAsNoValues) {
    QDir().mkpath(dir.filePath("tavelle"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xfe[[[\n=\n@ByteArray(\nappRules=@ByteArray(unterminated\n");
    file.close();
    IniFileDefaults defaults(path());
    // An unterminated blob is no blob: the stores fall back to their defaults.
    EXPECT_EQ(defaults.data("appRules"), std::nullopt);
    // A later write produces a readable file.
    EXPECT_TRUE(defaults.setData("appRules", "{}"));
    EXPECT_EQ(IniFileDefaults(path()).data("appRules"), QByteArray("{}"));
}

// What happens in a folder while a function runs: every file created, changed, moved or removed.
std::vector<std::string> changesIn(const std::vector<QString>& folders,
                                   const std::function<void()>& run) {
    // Non-blocking, so that reading an empty queue fails and ends the loop below; a blocking read
    // would hang when nothing has changed.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    for (const QString& folder : folders)
        EXPECT_GE(::inotify_add_watch(fd, QFile::encodeName(folder).constData(),
                                      IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM |
                                          IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE),
                  0)
            << folder.toStdString();
    // The watches are in place before this call and the kernel queues the events, so they can be
    // collected afterwards.
    run();
    std::vector<std::string> changes;
    // Aligned because the bytes are read in place as inotify_event structures.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // An event about the watched folder itself has no name and a length of 0.
            changes.push_back(event->len ? event->name : "(folder)");
            // Records vary in size, and len includes the padding after the name. With a header of
            // 16 bytes and a len of 16, the next record starts 32 bytes on.
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(fd);
    return changes;
}

TEST_F(IniFileDefaultsTest, ReadingWritesNothingAnywhere) {
    QTemporaryDir temporary;
    const QByteArray savedTmpdir = qgetenv("TMPDIR");
    // Temporary files made in the system's usual place would go unseen, so TMPDIR points to a
    // second folder that is watched as well.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    {
        IniFileDefaults defaults(path());
        ASSERT_TRUE(defaults.setData("appRules", "{}"));
    }
    // What a writer killed long ago left behind stays until the next write.
    const QString leftover = path() + QStringLiteral(".tmp-AbCdEf");
    QFile(leftover).open(QIODevice::WriteOnly);
    QFile(leftover).setFileTime(QDateTime::currentDateTime().addDays(-1),
                                QFileDevice::FileModificationTime);
    struct Read {
        const char* what;
        QString path;
    };
    const Read reads[] = {
        {"a stored file", path()},
        {"no file", dir.filePath("tavelle/absent.conf")},
        {"a file that is not INI", dir.filePath("tavelle/garbled.conf")},
    };
    // Created before the watch begins, so that its own creation is not counted as a change.
    QFile garbled(reads[2].path);
    ASSERT_TRUE(garbled.open(QIODevice::WriteOnly));
    garbled.write("\xff[[[\n=\nappRules=@ByteArray(\n");
    garbled.close();
    for (const Read& read : reads) {
        const auto changes = changesIn({dir.filePath("tavelle"), temporary.path()}, [&] {
            IniFileDefaults defaults(read.path);
            (void)defaults.data("appRules");
            (void)defaults.value("settingsPane");
            // Removing an absent key has nothing to store, so it must succeed without rewriting or
            // creating the file.
            EXPECT_TRUE(defaults.remove("neverStored"));
        });
        EXPECT_EQ(changes, std::vector<std::string>()) << read.what;
    }
    EXPECT_TRUE(QFile::exists(leftover));
    EXPECT_FALSE(QFile::exists(dir.filePath("tavelle/absent.conf")));
    // A null value means that TMPDIR was not set, which differs from set but empty, so it is unset
    // again.
    if (savedTmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmpdir);
}

// A leftover goes if it carries this store's file name and is old. The recent one may belong to a
// writer still at work, and the unrelated one belongs to another file, so both stay.
TEST_F(IniFileDefaultsTest, AWriteRemovesOldLeftoversOfKilledWriters) {
    QDir().mkpath(dir.filePath("tavelle"));
    const QString old = path() + QStringLiteral(".tmp-AbCdEf");
    const QString recent = path() + QStringLiteral(".tmp-GhIjKl");
    const QString unrelated = dir.filePath("tavelle/other.conf.tmp-AbCdEf");
    for (const QString& name : {old, recent, unrelated}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (name != recent)
            file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                             QFileDevice::FileModificationTime);
    }
    IniFileDefaults defaults(path());
    ASSERT_TRUE(defaults.setData("k", "v"));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(unrelated));
}

// Files stay readable by both QSettings and the store, in both directions. A fresh file name
// for every case keeps QSettings' cache out of it.
struct StoredValue {
    const char* what;
    QVariant value;
};

// GoogleTest finds this by argument type and prints the label in place of the object's raw bytes.
void PrintTo(const StoredValue& value, std::ostream* out) {
    *out << value.what;
}

// The control bytes need an explicit length of 11, as they begin with a NUL. Their literal is
// split so that the digit after \0 and the f after \x01 are not read as part of the escapes.
const StoredValue storedValues[] = {
    {"JSON bytes", QByteArray(R"({"a":"b, c; d=e","s":300})")},
    {"bytes beyond ASCII", QByteArray("\xff\xfe \xc3\xa9\x7f end")},
    {"control bytes and a NUL before a digit", QByteArray("\0"
                                                          "1\n\r\t\a\\\"x\x01"
                                                          "f",
                                                          11)},
    {"blanks around bytes", QByteArray("  padded  ")},
    {"no bytes", QByteArray()},
    {"text", QStringLiteral("general")},
    {"text that looks like bytes", QStringLiteral("@ByteArray(general)")},
    {"text with one at sign", QStringLiteral("@home")},
    {"text beyond ASCII", QString::fromUtf8("„Grüße“ ’ 😀")},
    {"text with separators", QStringLiteral("a, b; c = d")},
    {"text with blanks around", QStringLiteral(" both ")},
    {"a date", QStringLiteral("2026-12-18T18:40:00Z")},
    {"no text", QString()},
};

// Inherits the fixture, so each case has its own temporary folder and the fixed file names in the
// tests still give a fresh path.
class StoredValueCompatibility : public IniFileDefaultsTest,
                                 public ::testing::WithParamInterface<StoredValue> {};

TEST_P(StoredValueCompatibility, WrittenByQSettingsReadByTheStore) {
    const QString file = dir.filePath("from-qsettings.conf");
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("key", GetParam().value);
        settings.setValue("section/key", GetParam().value);
        // Makes QSettings write now, so that status() reports on the finished file before the
        // store opens it.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    IniFileDefaults defaults(file);
    EXPECT_EQ(defaults.value("key"), GetParam().value);
    EXPECT_EQ(defaults.value("section/key"), GetParam().value);
}

TEST_P(StoredValueCompatibility, WrittenByTheStoreReadByQSettings) {
    const QString file = dir.filePath("from-store.conf");
    {
        IniFileDefaults defaults(file);
        ASSERT_TRUE(defaults.setValue("key", GetParam().value));
        // The plain key belongs to the General section and this one to a section of its own, so
        // both ways of placing a key are covered.
        ASSERT_TRUE(defaults.setValue("section/key", GetParam().value));
    }
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(settings.value("key"), GetParam().value);
    EXPECT_EQ(settings.value("section/key"), GetParam().value);
    EXPECT_EQ(IniFileDefaults(file).value("key"), GetParam().value);
}

// GoogleTest allows only letters, digits and underscores in such names, so the labels, which
// contain blanks, go through caseName.
INSTANTIATE_TEST_SUITE_P(Values, StoredValueCompatibility, ::testing::ValuesIn(storedValues),
                         [](const auto& info) { return tests::caseName(info.param.what); });

// Files written by hand read as QSettings reads them.
TEST_F(IniFileDefaultsTest, HandWrittenFilesReadAsQSettingsReadsThem) {
    // No expected values are listed, since QSettings itself supplies them. In the fourth text, for
    // instance, \x41 is hexadecimal and \102 octal, which gives "AB" before the less usual
    // escapes.
    const char* const texts[] = {
        "a = 1 \nb=\"quoted ; not a comment\" ; a comment\n; c=3\n",
        "[General]\nx=1\n[Other]\ny=2\n[%General]\nz=3\n",
        "list=one, two ,\"three, four\"\n",
        "escaped=\\x41\\102\\q\\n\\\nnext=1\n",
        "\xEF\xBB\xBF"
        "bom=yes\r\ncrlf=1\r\n",
        "k%20ey=1\nsub\\key=2\nwide%U00E9=3\n",
        "blob=@ByteArray(\\0\\x1\\xff)\nat=@@x\ninvalid=@Invalid()\n",
        "novalue\n=orphan\nempty=\n",
        "quoted=\"spans\nlines\"\n",
    };
    int n = 0;
    for (const char* text : texts) {
        const QString file = dir.filePath(QStringLiteral("hand-%1.conf").arg(++n));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        QSettings settings(file, QSettings::IniFormat);
        IniFileDefaults defaults(file);
        // The keys come from QSettings already decoded, so k%20ey is looked up in the store as "k
        // ey".
        for (const QString& key : settings.allKeys())
            EXPECT_EQ(defaults.value(key), settings.value(key))
                << text << " at " << key.toStdString();
    }
}

} // namespace
} // namespace tavelle
