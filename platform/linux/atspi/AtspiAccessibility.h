#pragma once

#include "platform/linux/atspi/AtspiBusProcesses.h"
#include "platform/linux/atspi/AtspiChromiumTree.h"
#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiStatus.h"
#include "platform/linux/atspi/AtspiTreeSearch.h"
#include "platform/linux/atspi/AtspiUnresponsiveApps.h"
#include "typing/Accessibility.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace tavelle {

// The focused text field of an application over AT-SPI (libatspi on the GLib main loop).
// The focus is followed from "object:state-changed:focused" events. An application whose
// focus was not seen (GTK 4 announces no first focus; Qt, registered after the bus was
// switched on, may announce none) is searched for it (AtspiTreeSearch): within the key press's
// budget, and shortly after one of its windows became active without a focus event following
// or its announced focus has no text (Writer's root pane). A focus found by search is
// confirmed before every read, as no event tells when it moves on. A Chromium application
// met for the first time is asked to build its tree (AtspiChromiumTree) and searched soon after. Within a key press every
// call gets half of the time left (libatspi may wait twice its timeout), no start-up
// allowance, and none starts once the time is up, however wide the tree. An application that
// lets a call run out of time is remembered as not answering (AtspiUnresponsiveApps).
// Main thread only.
class AtspiAccessibility final : public Accessibility {
public:
    using Steady = std::chrono::steady_clock;
    // The window token for a process: the key source knows the focus window.
    using WindowToken = std::function<std::optional<std::string>(int32_t pid)>;

    explicit AtspiAccessibility(WindowToken windowToken);
    ~AtspiAccessibility() override;

    // Connects to the accessibility bus; false when there is none.
    bool open();
    void close();
    bool isOpen() const { return listener_ != nullptr; }
    // The accessibility bus is still there and switched on; asks nothing (see AtspiStatus).
    bool isAvailable() const;
    // Called on the main loop when accessibility was switched on or off, or its launcher came
    // or went, while open.
    std::function<void()> onStatusChanged;

    std::unique_ptr<AccessibleElement> focusedElement(int32_t pid, Timeout timeout) override;
    std::optional<std::string> focusedWindow(int32_t pid, Timeout timeout) override;

    // Called when an application's focus moved to another element that takes typing (the
    // caret's element changed), with whether that one is for secret entry; main thread, from
    // the bus's focus events, which libatspi may also hand over inside any call to it.
    std::function<void(int32_t pid, bool isPassword)> onFocusMoved;
    // Applications whose focused element is remembered (those that exited are dropped).
    size_t rememberedApplications() const { return focused_.size(); }

    // Applications remembered as not answering.
    bool isUnresponsive(int32_t pid) const { return unresponsive_.contains(pid); }

    // After a window became active without a focus event: when to search, and how often.
    static constexpr std::chrono::milliseconds activationDelay{300};
    static constexpr int activationSearches = 3;

private:
    struct Focus {
        AtspiAccessible* object = nullptr; // owned reference
        bool fromEvent = true;             // else found by a search
    };

    static void onFocus(AtspiEvent* event, void* self);
    void focusChanged(AtspiAccessible* source, bool focused);
    void tellCaretMove(int32_t pid, AtspiAccessible* source, const AtspiCallTime& time);
    AtspiAccessible* findFocused(int32_t pid, const AtspiCallTime& time);
    void windowActivated(AtspiAccessible* source);
    // Looks for the application's focused element with text shortly (and again, a few times).
    void lookSoon(int32_t pid);
    static int onActivationTimer(void* self);
    // A search ended in a slice without finding the focus: looked for again later.
    void searchFinished(int32_t pid);
    bool stillFocused(int32_t pid, AtspiAccessible* object, const AtspiCallTime& time);
    void setFocus(int32_t pid, AtspiAccessible* object, bool fromEvent);
    void forget(int32_t pid);
    // Lets go of what is remembered about applications whose process has exited.
    void dropExited();

    WindowToken windowToken_;
    AtspiEventListener* listener_ = nullptr;
    AtspiStatus status_;
    std::unordered_map<int32_t, Focus> focused_;
    AtspiUnresponsiveApps unresponsive_;
    AtspiBusProcesses processes_;
    AtspiTreeSearch search_;
    AtspiChromiumTree chromium_;
    unsigned activationTimer_ = 0;
    int32_t activatedPid_ = 0;
    int activationTries_ = 0;
    // The last focused element that takes typing, per process (see onFocusMoved).
    std::unordered_map<int32_t, std::string> caretElements_;
    // Which elements are search fields (see AtspiElement).
    std::unordered_map<std::string, bool> searchBoxes_;
};

} // namespace tavelle
