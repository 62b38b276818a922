#pragma once

#include "app/AppDirectory.h"
#include "app/AppUpdater.h"
#include "app/FrontmostAppObserver.h"
#include "app/LaunchEnvironment.h"
#include "app/LoginItem.h"

#include <memory>

namespace tavelle {

// The operating-system services of one launch: the real ones on a normal launch, the
// substitutes in launch scenarios and under automation.
struct AppServices {
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<AppDirectory> appDirectory;
    std::unique_ptr<FrontmostAppObserver> frontmostApp;

    static AppServices forLaunch(const LaunchEnvironment& launch,
                                 std::shared_ptr<UserDefaults> defaults, AppLookup& apps);
};

} // namespace tavelle
