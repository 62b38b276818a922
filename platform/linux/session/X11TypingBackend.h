#pragma once

#include "app/services/TypingBackend.h"
#include "platform/linux/LinuxTypingPlatform.h"

#include <memory>
#include <optional>

struct _XDisplay;
struct xkb_compose_table;

namespace tavelle {

class DesktopEntriesWatch;

class Accessibility;
class AtspiAccessibility;
class X11KeyInjector;
class X11KeyboardLayout;
class X11KeySource;
class X11WindowProcess;
class YieldingKeySource;

// The key path of the X11 session: grabs and raw events, Tavelle's own master keyboard for
// typing, the keymap, and the focused field over AT-SPI. Opened on the first start of the key
// tap and kept for the life of the program, so that the decider and the key tap made on it
// stay valid; whatever it took from the X server is given back when it goes.
class X11TypingBackend final : public TypingBackend {
public:
    X11TypingBackend();
    ~X11TypingBackend() override;

    // The key source reads its grabs on a thread of its own: call before any other Xlib call.
    static void prepareThreads();

    TypingPlatform* typing() override;
    AppLookup& apps() override { return linux_.apps(); }
    std::unique_ptr<ActiveAppObserver> makeActiveAppObserver() override;
    std::unique_ptr<AppDirectory> makeAppDirectory() override;

private:
    bool open();
    void close();
    // While the tap may run: accessibility switched off or its bus gone stops it.
    void checkAccessibility();
    void dispatchKeys();
    void readCoreConnection();

    LinuxTypingPlatform linux_;
    _XDisplay* core_ = nullptr;
    bool lost_ = false;
    // Xlib's macros stay out of this header, which Qt headers may follow.
    std::unique_ptr<X11KeyboardLayout> layout_;
    std::unique_ptr<X11KeyInjector> injector_;
    std::unique_ptr<X11WindowProcess> processes_;
    std::shared_ptr<xkb_compose_table> compose_;
    std::unique_ptr<X11KeySource> source_;
    std::unique_ptr<YieldingKeySource> keys_;
    std::unique_ptr<AtspiAccessibility> accessibility_;
    // What the decider reads through: everything but Tavelle's own windows.
    std::unique_ptr<Accessibility> othersAccessibility_;
    unsigned keysWatch_ = 0;
    unsigned coreWatch_ = 0;
    std::unique_ptr<DesktopEntriesWatch> entryFolders_;
    std::optional<TypingPlatform> platform_;
};

} // namespace tavelle
