/*
 * Picks the service objects for one launch: real ones if the launch environment is normal,
 * otherwise fakes that stand in for them.
 */
#include "app/AppServices.h"

#include "app/AutoUpdater.h"
#include "app/MainAppLoginItem.h"
#include "app/WorkspaceAppDirectory.h"

namespace tavelle {

AppServices AppServices::forLaunch(const LaunchEnvironment& launch,
                                   std::shared_ptr<UserDefaults> defaults, AppLookup& apps) {
    AppServices services;
    if (launch.isNormal()) {
        services.loginItem = std::make_unique<MainAppLoginItem>();
        services.updater = std::make_unique<AutoUpdater>(std::move(defaults));
        services.appDirectory = std::make_unique<WorkspaceAppDirectory>(apps);
    } else {
        services.loginItem = std::make_unique<FakeLoginItem>(false, false);
        services.updater = std::make_unique<NoUpdater>();
        services.appDirectory = std::make_unique<SampleAppDirectory>();
    }
    // Built on both paths. It keeps a reference to apps, so the caller's AppLookup must outlive
    // the returned services.
    services.frontmostApp = std::make_unique<FrontmostAppObserver>(apps);
    return services;
}

} // namespace tavelle
