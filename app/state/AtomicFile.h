#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace tavelle {

// The one way Tavelle replaces a file: the bytes go to a temporary file beside the target, are
// made durable and read back, and only then renamed over the target; the folder is synced
// after. A failure anywhere leaves the target exactly as it was and removes the temporary
// file. Returns the reason when the file was not replaced.
//
// A target that is a symbolic link stays one; the file it names is replaced.
// newFileMode applies when the target does not exist yet; a replaced file keeps its mode.
// Without one, a new file gets 0666 less the process's umask, as any created file does.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                           std::optional<mode_t> newFileMode = std::nullopt);

// The names the temporary files of writeFileAtomically(path, …) take, as a QDir name filter;
// a writer that was killed halfway leaves one behind.
QString atomicWriteLeftoverPattern(const QString& path);

} // namespace tavelle
