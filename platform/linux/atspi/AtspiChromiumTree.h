#pragma once

#include "platform/linux/atspi/AtspiCallTime.h"

#include <string>
#include <unordered_set>

typedef struct _AtspiAccessible AtspiAccessible;

namespace tavelle {

// Chromium, and every program built on it (Electron, CEF), shows only its windows on the
// accessibility bus until an assistive technology asks for an object's attributes, the first
// question a screen reader asks; then it builds the accessible tree of its pages, its fields'
// text included, for as long as it runs. Started without --force-renderer-accessibility, a
// browser is asked once, the first time one of its windows is met. Main thread only.
class AtspiChromiumTree {
public:
    // Asks the application of the object to build its tree, when it is Chromium and was not
    // asked yet; true when it was asked just now (its tree follows within a fraction of a
    // second).
    bool askFor(AtspiAccessible* object, const AtspiCallTime& time);
    void clear() { met_.clear(); }

private:
    // Bus names of the applications whose toolkit was asked, Chromium or not.
    std::unordered_set<std::string> met_;
};

} // namespace tavelle
