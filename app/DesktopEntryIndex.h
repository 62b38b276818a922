#pragma once

#include "platform/linux/DesktopEntry.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavelle {

// The installed desktop entries by desktop file id: the path below an applications/ folder
// with "/" turned into "-", without ".desktop"; the first data folder that has an id wins.
class DesktopEntryIndex {
public:
    struct Options {
        std::vector<std::string> dataDirs;
        std::vector<std::string> locales;
        // The folders are scanned again when the index is older than this.
        std::chrono::seconds freshness{10};
    };

    DesktopEntryIndex();
    explicit DesktopEntryIndex(Options options) : options_(std::move(options)) {}

    // The entry's localized Name; none when no entry has the id or it is Hidden (removed).
    std::optional<std::string> displayName(const std::string& id);

private:
    void refresh();

    Options options_;
    std::unordered_map<std::string, std::string> paths_;
    std::optional<std::chrono::steady_clock::time_point> indexedAt_;
};

} // namespace tavelle
