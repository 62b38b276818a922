#pragma once

#include "typing/AppLookup.h"

#include <map>

namespace tavelle {

// Applications by pid; an unknown pid is "pid N". Counts the lookups.
class FakeAppLookup final : public AppLookup {
public:
    AppInfo appFor(int32_t pid) override {
        ++lookups;
        if (auto found = apps.find(pid); found != apps.end())
            return found->second;
        return AppInfo{std::nullopt, "pid " + std::to_string(pid)};
    }

    std::map<int32_t, AppInfo> apps;
    int lookups = 0;
};

} // namespace tavelle
