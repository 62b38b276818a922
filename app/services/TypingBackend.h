#pragma once

#include "app/services/ActiveAppObserver.h"
#include "app/services/AppDirectory.h"
#include "app/services/TypingPlatform.h"
#include "typing/AppLookup.h"

#include <functional>
#include <memory>

namespace tavelle {

// The platform objects of the running desktop program: what the key tap, the decider and
// the services reach the system through.
class TypingBackend {
public:
    virtual ~TypingBackend() = default;
    // What the key tap runs on, opened on first use and then kept; none while the session
    // cannot give it (no display, no accessibility bus).
    virtual TypingPlatform* typing() = 0;
    virtual AppLookup& apps() = 0;
    // The session's application in front, as the key tap's lookup names it.
    virtual std::unique_ptr<ActiveAppObserver> makeActiveAppObserver() = 0;
    // The installed and running applications of the session.
    virtual std::unique_ptr<AppDirectory> makeAppDirectory() = 0;

    // Called when the display went away: the owner of the tap drops the tap and decider made
    // on typing() before it asks again; the next typing() opens the display anew.
    std::function<void()> onDisplayLost;
    // Called when accessibility went away under a running key tap; the owner of the tap stops
    // it, so that whoever waits on the tap hears of it.
    std::function<void()> onAccessibilityLost;
    // Set before the first typing(): while it answers true another key path (the input-method
    // engine) handles the focused field, and this backend's keys pass untouched.
    std::function<bool()> keysHandledElsewhere;
};

} // namespace tavelle
