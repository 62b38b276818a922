#pragma once

#include "app/TypingPlatform.h"
#include "typing/AppLookup.h"

#include <memory>

namespace tavelle {

// The platform objects of the running desktop program: what the key tap, the decider and
// the services reach the system through.
class TypingBackend {
public:
    virtual ~TypingBackend() = default;
    // None when this build has no system-wide keyboard for the session.
    virtual TypingPlatform* typing() = 0;
    virtual AppLookup& apps() = 0;
    // Whether the keyboard could be taken now, besides the session's accessibility.
    virtual bool keyboardAccess() = 0;

    // The backend of the X11 session.
    static std::unique_ptr<TypingBackend> forSession();
};

} // namespace tavelle
