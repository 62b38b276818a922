#include "app/DesktopEntryIndex.h"

#include "platform/linux/DesktopAppLookup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tavelle {

namespace fs = std::filesystem;

DesktopEntryIndex::DesktopEntryIndex()
    : options_{DesktopAppLookup::defaultDataDirs(), DesktopAppLookup::defaultLocales(), {}} {
    options_.freshness = std::chrono::seconds(10);
}

void DesktopEntryIndex::refresh() {
    const auto now = std::chrono::steady_clock::now();
    if (indexedAt_ && now - *indexedAt_ < options_.freshness)
        return;
    indexedAt_ = now;
    paths_.clear();
    for (const std::string& dataDir : options_.dataDirs) {
        const fs::path root = fs::path(dataDir) / "applications";
        std::error_code error;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied,
                                            error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it.depth() > 4) {
                it.disable_recursion_pending();
                continue;
            }
            const fs::path& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error))
                continue;
            std::string id = fs::relative(path, root, error).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            paths_.try_emplace(id, path.string());
        }
    }
}

std::optional<std::string> DesktopEntryIndex::displayName(const std::string& id) {
    if (!DesktopAppLookup::isSafeId(id))
        return std::nullopt;
    refresh();
    auto found = paths_.find(id);
    if (found == paths_.end())
        return std::nullopt;
    std::ifstream in(found->second, std::ios::binary);
    std::string content(DesktopEntry::sizeLimit + 1, '\0');
    in.read(content.data(), std::streamsize(content.size()));
    content.resize(size_t(in.gcount()));
    if (content.size() > DesktopEntry::sizeLimit)
        return std::nullopt;
    auto entry = DesktopEntry::parse(content);
    if (!entry || entry->hidden)
        return std::nullopt;
    std::string name = entry->localizedName(options_.locales);
    if (name.empty())
        return std::nullopt;
    return name;
}

} // namespace tavelle
