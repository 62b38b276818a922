#include "app/state/AtomicFile.h"

#include "app/state/RulesDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelle {
namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

QStringList entries(const QString& dir) {
    // System: links that lead nowhere too.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

TEST(AtomicFile, ReplacesWholeAndKeepsWhatIsThere) {
    QTemporaryDir dir;
    const QString file = dir.filePath("file");

    // New: the mode asked for, or 0666 less the umask.
    ASSERT_EQ(writeFileAtomically(file, "one", 0600), std::nullopt);
    EXPECT_EQ(contents(file), "one");
    EXPECT_EQ(modeOf(file) & 07777, 0600u);
    const mode_t mask = ::umask(027);
    ASSERT_EQ(writeFileAtomically(dir.filePath("masked"), "x"), std::nullopt);
    ::umask(mask);
    EXPECT_EQ(modeOf(dir.filePath("masked")) & 07777, 0640u);

    // Replaced: the file keeps its mode, and is a new file, not written in place.
    ::chmod(QFile::encodeName(file).constData(), 0640);
    struct stat before {};
    ::stat(QFile::encodeName(file).constData(), &before);
    ASSERT_EQ(writeFileAtomically(file, "two", 0600), std::nullopt);
    struct stat after {};
    ::stat(QFile::encodeName(file).constData(), &after);
    EXPECT_EQ(contents(file), "two");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_NE(before.st_ino, after.st_ino);

    // A symbolic link stays one; the file it names gets the bytes.
    ASSERT_TRUE(QFile::link(file, dir.filePath("link")));
    ASSERT_EQ(writeFileAtomically(dir.filePath("link"), "three"), std::nullopt);
    EXPECT_TRUE(S_ISLNK(modeOf(dir.filePath("link"))));
    EXPECT_EQ(contents(file), "three");

    // A dangling link (a dotfiles checkout not yet holding the file) stays one too: the file
    // is made where it points, through a chain of links and a relative one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("dotfiles"));
    ASSERT_EQ(::symlink("dotfiles/settings", QFile::encodeName(dir.filePath("relative")).constData()),
              0);
    ASSERT_TRUE(QFile::link(dir.filePath("relative"), dir.filePath("dangling")));
    ASSERT_EQ(writeFileAtomically(dir.filePath("dangling"), "four", 0600), std::nullopt);
    EXPECT_TRUE(S_ISLNK(modeOf(dir.filePath("dangling"))));
    EXPECT_TRUE(S_ISLNK(modeOf(dir.filePath("relative"))));
    EXPECT_EQ(contents(dir.filePath("dotfiles/settings")), "four");
    // A loop of links is refused and left as it is.
    ASSERT_TRUE(QFile::link(dir.filePath("loopB"), dir.filePath("loopA")));
    ASSERT_TRUE(QFile::link(dir.filePath("loopA"), dir.filePath("loopB")));
    EXPECT_NE(writeFileAtomically(dir.filePath("loopA"), "x"), std::nullopt);
    EXPECT_TRUE(S_ISLNK(modeOf(dir.filePath("loopA"))));

    // A folder is refused and left alone.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_NE(writeFileAtomically(dir.filePath("folder"), "x"), std::nullopt);
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());

    EXPECT_EQ(entries(dir.path()), QStringList({"dangling", "dotfiles", "file", "folder", "link",
                                                "loopA", "loopB", "masked", "relative"}));
}

// RLIMIT_FSIZE makes the file system refuse large writes, as a full disk does, even for root.
TEST(AtomicFile, AWriteThatCannotCompleteLeavesTheFileAndNoTemporary) {
    QTemporaryDir dir;
    const QString file = dir.filePath("Tavelle Rules.json");
    ASSERT_EQ(RulesDocument{"{}"}.write(file), std::nullopt);

    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = RulesDocument{QByteArray(64 * 1024, ' ')}.write(file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_NE(failure, std::nullopt);
    EXPECT_TRUE(failure->contains(file)) << failure->toStdString();
    EXPECT_EQ(contents(file), "{}");
    EXPECT_EQ(entries(dir.path()), QStringList({"Tavelle Rules.json"}));
}

} // namespace
} // namespace tavelle
