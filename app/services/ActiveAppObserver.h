#pragma once

#include "typing/AppInfo.h"

#include <functional>

namespace tavelle {

// Watches which application comes to the front. Reports on the main thread, once at start for
// the application in front and then once for every other application that becomes active;
// windows of the application already in front are no activation.
class ActiveAppObserver {
public:
    using ChangeCallback = std::function<void(const AppInfo&)>;

    virtual ~ActiveAppObserver() = default;
    // Replaces an earlier observation: only the newest callback is ever called.
    virtual void start(ChangeCallback onChange) = 0;
};

} // namespace tavelle
