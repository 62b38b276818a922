#include "app/services/AppServices.h"

#include "app/services/AutoUpdater.h"
#include "app/services/MainAppLoginItem.h"

namespace tavelle {

AppServices AppServices::forLaunch(const LaunchEnvironment& launch,
                                   std::shared_ptr<UserDefaults> defaults, TypingBackend& backend) {
    AppServices services;
    if (launch.isNormal()) {
        services.loginItem = std::make_unique<MainAppLoginItem>();
        services.updater = std::make_unique<AutoUpdater>(std::move(defaults));
        services.appDirectory = backend.makeAppDirectory();
    } else {
        services.loginItem = std::make_unique<FakeLoginItem>(false, false);
        services.updater = std::make_unique<NoUpdater>();
        services.appDirectory = std::make_unique<SampleAppDirectory>();
    }
    services.activeApp = backend.makeActiveAppObserver();
    return services;
}

} // namespace tavelle
