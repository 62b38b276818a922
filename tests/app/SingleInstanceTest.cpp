/*
 * Checks that a lock in the user's runtime folder lets one instance run per X display, and that
 * unsuitable folders are refused with a telling message. The lock depends on XDG_RUNTIME_DIR and
 * DISPLAY, so two scope guards change these variables and restore them at the end of the scope.
 * Inside such a scope a test builds instances, calls acquire and reads the failure text or the
 * lock path. The variables belong to the whole process, so these tests must not run in parallel
 * threads.
 */
#include "app/services/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelle {
namespace {

// Sets XDG_RUNTIME_DIR for one test and puts the old value back.
class RuntimeFolder {
public:
    // The initialisers save the old state before the body changes it. qgetenv gives an empty array
    // both for an unset and for an empty variable, so a separate flag tells the two apart when
    // restoring.
    explicit RuntimeFolder(const std::optional<QString>& folder)
        : saved_(qgetenv("XDG_RUNTIME_DIR")),
          wasSet_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        if (folder)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(*folder));
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeFolder() {
        if (wasSet_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray saved_;
    bool wasSet_;
};

TEST(SingleInstance, OneInstanceHoldsTheLockInItsOwnRuntimeFolder) {
    QTemporaryDir dir;
    const QString runtime = dir.filePath("run");
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    RuntimeFolder environment(runtime);
    SingleInstance first;
    ASSERT_TRUE(first.acquire()) << first.failure().toStdString();
    EXPECT_TRUE(first.lockPath().startsWith(runtime + '/'));
    // The first instance is still in scope and holds the lock, so the second is refused even
    // though both live in the same process.
    SingleInstance second;
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.failure().contains("already running")) << second.failure().toStdString();
}

// Sets DISPLAY for one scope and puts the old value back.
class DisplayVariable {
public:
    explicit DisplayVariable(const char* value)
        : saved_(qgetenv("DISPLAY")), wasSet_(qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("DISPLAY", value);
    }
    ~DisplayVariable() {
        if (wasSet_)
            qputenv("DISPLAY", saved_);
        else
            qunsetenv("DISPLAY");
    }

private:
    QByteArray saved_;
    bool wasSet_;
};

TEST(SingleInstance, EverySpellingOfTheDisplayTakesTheSameLock) {
    QTemporaryDir dir;
    const QString runtime = dir.filePath("run");
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    RuntimeFolder environment(runtime);
    std::optional<DisplayVariable> display(std::in_place, ":71");
    SingleInstance first;
    ASSERT_TRUE(first.acquire()) << first.failure().toStdString();
    // The host forms unix: and unix/: mean the local display, the part after the dot is only a
    // screen, and 071 is the number 71, so each spelling names the display already locked. emplace
    // destroys the old guard before it builds the new one, so the original DISPLAY is back in
    // place when it is saved again.
    for (const char* spelling : {":71.0", "unix:71", "unix:71.1", "unix/:71", ":071"}) {
        display.emplace(spelling);
        SingleInstance second;
        EXPECT_FALSE(second.acquire()) << spelling << " took " << second.lockPath().toStdString();
    }
    // Another number, another host and an empty name are different displays. They succeed while
    // the first lock is still held, and each lock ends with its loop pass.
    for (const char* other : {":72", "otherhost:71", ""}) {
        display.emplace(other);
        SingleInstance another;
        EXPECT_TRUE(another.acquire()) << other << ": " << another.failure().toStdString();
    }
    // What is no display name is left as it is.
    EXPECT_EQ(SingleInstance::displayIdentity(QStringLiteral("wayland-0")), "wayland-0");
    EXPECT_EQ(SingleInstance::displayIdentity(QStringLiteral(":x")), ":x");
}

TEST(SingleInstance, RefusesARuntimeFolderThatIsNotTheUsersOwn) {
    QTemporaryDir dir;
    const QString own = dir.filePath("own");
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
    struct Case {
        const char* what;
        // No value unsets the variable, while an empty string sets it to nothing; both must be
        // refused.
        std::optional<QString> folder;
        const char* says; // a part of the message
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"no runtime folder: no fallback to a shared one", std::nullopt, "XDG_RUNTIME_DIR"},
        {"an empty name", QString(), "XDG_RUNTIME_DIR"},
        {"a relative name", QStringLiteral("run"), "XDG_RUNTIME_DIR"},
        {"a folder others can enter", dir.filePath("open"), "0755"},
        {"a folder anyone can write", dir.filePath("shared"), "1777"},
        {"a symbolic link to the user's own folder", dir.filePath("link"), "symbolic link"},
        {"a file", dir.filePath("file"), "not a folder"},
        {"a folder that is not there", dir.filePath("absent"), "cannot be used"},
        {"another user's folder", dir.filePath("theirs"), "another user", true},
    };
    // The umask can take bits away from the mode given to mkdir, so chmod sets the exact mode that
    // the message must show.
    ASSERT_EQ(::mkdir(QFile::encodeName(dir.filePath("open")).constData(), 0755), 0);
    ::chmod(QFile::encodeName(dir.filePath("open")).constData(), 0755);
    ASSERT_EQ(::mkdir(QFile::encodeName(dir.filePath("shared")).constData(), 0700), 0);
    ::chmod(QFile::encodeName(dir.filePath("shared")).constData(), 01777);
    // The target would be accepted under its own name, so only the link can be the reason for the
    // refusal.
    ASSERT_TRUE(QFile::link(own, dir.filePath("link")));
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    ASSERT_EQ(::mkdir(QFile::encodeName(dir.filePath("theirs")).constData(), 0700), 0);
    const bool root = ::geteuid() == 0;
    if (root) { // as another user would have made it, for this user to trip over
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath("theirs")).constData(), 65534, 65534), 0);
    }

    for (const Case& c : cases) {
        // Without root the owner cannot be changed, so the folder would be the user's own and the
        // case would prove nothing.
        if (c.needsRoot && !root)
            continue;
        RuntimeFolder environment(c.folder);
        SingleInstance instance;
        EXPECT_FALSE(instance.acquire()) << c.what << " at " << instance.lockPath().toStdString();
        EXPECT_TRUE(instance.failure().contains(QString::fromUtf8(c.says)))
            << c.what << ": " << instance.failure().toStdString();
    }
    // Nothing was created where it was refused.
    EXPECT_EQ(QDir(dir.filePath("open")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
    // This folder was reachable through the link, so it must have stayed empty too.
    EXPECT_EQ(QDir(own).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

} // namespace
} // namespace tavelle
