/*
 * Reads a file in one go and judges its size by the bytes that arrived, since files under /proc
 * report a size of zero.
 */
#include "platform/linux/apps/BoundedFile.h"

#include <filesystem>
#include <fstream>

namespace tavelle {

std::optional<std::string> readBoundedFile(const std::string& path, size_t limit) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Room for one byte too many: with a limit of 4, getting 5 bytes shows that the file is
    // longer, and it is refused rather than cut short.
    std::string content(limit + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(in.gcount()));
    if (content.size() > limit)
        return std::nullopt;
    return content;
}

} // namespace tavelle
