#pragma once

#include "app/services/ActiveAppObserver.h"
#include "app/services/AppDirectory.h"
#include "app/services/AppUpdater.h"
#include "app/services/LoginItem.h"
#include "app/services/TypingBackend.h"
#include "app/state/LaunchEnvironment.h"

#include <memory>

namespace tavelle {

// The operating-system services of one launch: the real ones on a normal launch, the
// substitutes in launch scenarios and under automation.
struct AppServices {
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<AppDirectory> appDirectory;
    std::unique_ptr<ActiveAppObserver> activeApp;

    static AppServices forLaunch(const LaunchEnvironment& launch,
                                 std::shared_ptr<UserDefaults> defaults, TypingBackend& backend);
};

} // namespace tavelle
