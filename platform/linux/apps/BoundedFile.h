#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tavelle {

// A regular file read whole, for outside files a reader must not let grow without bound
// (desktop entries, a sandbox's info file, a process's cgroup list): none when it is not a
// regular file, cannot be read or holds more than `limit` bytes.
std::optional<std::string> readBoundedFile(const std::string& path, size_t limit);

} // namespace tavelle
