/*
 * Turns a file on disk into app rules or into one Problem. read() checks the path, opens it,
 * checks the open descriptor again and reads a bounded number of bytes, which decode() then tests
 * for size, JSON, rule count and app ids. The first check that fails decides the Problem, and
 * message() puts it into words.
 */
#include "app/state/RulesFile.h"

#include "app/state/JsonText.h"

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelle {

namespace {

// Closes on every path out of read().
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Plain ASCII ranges, independent of the locale; each byte of a multi-byte UTF-8 character fails.
bool isAppIDCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

} // namespace

bool RulesFile::isValidAppID(std::string_view appID) {
    if (appID.empty() || appID.size() > maximumAppIDBytes)
        return false;
    for (char c : appID)
        if (!isAppIDCharacter(c))
            return false;
    // With the search for ".." below, dots may only separate parts: "org.kde.kate" passes, while
    // ".kate", "kate." and "a..b" fail.
    if (appID.front() == '.' || appID.back() == '.')
        return false;
    return appID.find("..") == std::string_view::npos;
}

RulesFile::Result RulesFile::decode(std::string_view bytes) {
    // Also the check that catches a file which read() found one byte over the limit.
    if (bytes.size() > size_t(maximumBytes))
        return Problem::tooLarge;
    auto json = jsonText::parseStrict(bytes);
    if (!json)
        return Problem::notRules;
    auto rules = appRulesFromJson(*json);
    if (!rules)
        return Problem::notRules;
    if (rules->size() > maximumRules)
        return Problem::tooManyRules;
    for (const auto& [appID, rule] : *rules)
        if (!isValidAppID(appID))
            return Problem::invalidAppID;
    return std::move(rules).value();
}

RulesFile::Result RulesFile::read(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return Problem::notAFile;
    if (info.st_size > maximumBytes)
        return Problem::tooLarge;

    // Non-blocking, so that a file swapped for a pipe after the check cannot hang the read.
    FileDescriptor file{::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0)
        return Problem::notAFile;
    // The path may name another file by now, so the descriptor itself is checked.
    struct stat opened {};
    if (::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return Problem::notAFile;

    // One byte more than allowed: 131,072 bytes leave room and pass, while a longer file fills the
    // buffer to 131,073 and decode() calls it too large.
    std::string bytes(size_t(maximumBytes) + 1, '\0');
    size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + total, bytes.size() - total);
        // A signal arrived before any data did; the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Problem::notRules;
        if (got == 0)
            break;
        total += size_t(got);
    }
    if (total == 0)
        return Problem::notRules;
    // Cuts off the unused zero bytes, which the parser would otherwise see as content.
    bytes.resize(total);
    return decode(bytes);
}

QString RulesFile::message(Problem problem) {
    switch (problem) {
    case Problem::notAFile:
        return QCoreApplication::translate("RulesFile", "Choose a rules file, not a folder.");
    case Problem::tooLarge:
        return QCoreApplication::translate("RulesFile",
                                           "This file is too large to be a rules file.");
    case Problem::notRules:
        return QCoreApplication::translate(
            "RulesFile",
            "This file doesn’t contain Tavelle rules. Choose a file made with Export Rules….");
    case Problem::tooManyRules:
        // The number is part of the translated text, so a new maximumRules needs a new sentence
        // here.
        return QCoreApplication::translate("RulesFile", "This file has more than 500 app rules.");
    case Problem::invalidAppID:
        return QCoreApplication::translate("RulesFile",
                                           "This file names an app in a way no app can be named.");
    }
    return {};
}

} // namespace tavelle
