/*
 * Finds an application's name in two steps: a map from id to path, which refresh() rebuilds once
 * it is too old, then a new read of the one matching file on each lookup.
 */
#include "app/DesktopEntryIndex.h"

#include "platform/linux/DesktopAppLookup.h"

#include <fstream>

namespace tavelle {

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
    // try_emplace leaves an id that is already present alone, so the order of entryFiles() decides
    // which path wins.
    for (auto& [id, path] : DesktopAppLookup::entryFiles(options_.dataDirs))
        paths_.try_emplace(std::move(id), std::move(path));
}

std::optional<std::string> DesktopEntryIndex::displayName(const std::string& id) {
    if (!DesktopAppLookup::isSafeId(id))
        return std::nullopt;
    refresh();
    auto found = paths_.find(id);
    if (found == paths_.end())
        return std::nullopt;
    std::ifstream in(found->second, std::ios::binary);
    // The extra byte tells a file of exactly sizeLimit bytes, which is accepted, from a longer
    // one, which fills the buffer and is refused.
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
