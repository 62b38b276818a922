#pragma once

#include "app/TypingPlatform.h"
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

    // Called when the display or accessibility went away under a running key tap; the owner
    // of the tap stops it, so that whoever waits on the tap hears of it.
    std::function<void()> onDisplayLost;
    // Set before the first typing(): while it answers true another key path (the input-method
    // engine) handles the focused field, and this backend's keys pass untouched.
    std::function<bool()> keysHandledElsewhere;

    // The backend of the X11 session.
    static std::unique_ptr<TypingBackend> forSession();
};

} // namespace tavelle
