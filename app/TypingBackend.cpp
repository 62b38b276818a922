#include "app/TypingBackend.h"

#include "platform/linux/DesktopAppLookup.h"
#include "platform/linux/ProcfsProcessTable.h"

namespace tavelle {

namespace {

// Applications from /proc and the desktop entries. The system-wide keyboard, the injector and
// the accessibility reader of the X11 session plug in here.
class SessionBackend final : public TypingBackend {
public:
    TypingPlatform* typing() override { return nullptr; }
    AppLookup& apps() override { return apps_; }
    bool keyboardAccess() override { return false; }

private:
    ProcfsProcessTable processes_;
    DesktopAppLookup apps_{processes_};
};

} // namespace

std::unique_ptr<TypingBackend> TypingBackend::forSession() {
    return std::make_unique<SessionBackend>();
}

} // namespace tavelle
