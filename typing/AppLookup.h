#pragma once

#include "typing/AppInfo.h"

#include <cstdint>

namespace tavelle {

// Finds the application of a process without accessibility calls. Never fails: a process
// without an application gets desktopID nullopt and the name "pid N".
class AppLookup {
public:
    virtual ~AppLookup() = default;
    virtual AppInfo appFor(int32_t pid) = 0;
};

} // namespace tavelle
