#pragma once

#include "platform/linux/atspi/AtspiBusProcesses.h"
#include "typing/Accessibility.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

namespace tavelle {

// The focused text field of an application over AT-SPI (libatspi on the GLib main loop).
// The focus is followed from "object:state-changed:focused" events. An application whose
// focus was not seen (GTK 4 announces no first focus; Qt, registered after the bus was
// switched on, may announce none) is asked through its Collection interface, or, where it has
// none (GTK 4, Qt), its active window's tree is searched: within the key press's budget and
// then on in short slices on the main loop, and shortly after one of its windows became
// active without a focus event following or its announced focus has no text (Writer's root
// pane). A focus found by search is confirmed before every
// read, as no event tells when it moves on. Within a key press every call gets half of the
// time left (libatspi may wait twice its timeout), no start-up allowance, and none starts once
// the time is up, however wide the tree; a slice on the main loop starts none after its end.
// An application that lets a call run out of time is remembered as not answering: later reads
// for it return at once until it answers a ping again, so a hung application costs one budget.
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
    // The accessibility bus is still there and switched on.
    bool isAvailable() const;
    // Whether the session says accessibility is on (org.a11y.Status IsEnabled).
    static bool isEnabled();

    std::unique_ptr<AccessibleElement> focusedElement(int32_t pid, Timeout timeout) override;
    std::optional<std::string> focusedWindow(int32_t pid, Timeout timeout) override;

    // Called when an application's focus moved to another element that takes typing (the
    // caret's element changed), with whether that one is for secret entry; main thread, from
    // the bus's focus events, which libatspi may also hand over inside any call to it.
    std::function<void(int32_t pid, bool isPassword)> onFocusMoved;
    // Applications whose focused element is remembered (those that exited are dropped).
    size_t rememberedApplications() const { return focused_.size(); }

    // Applications remembered as not answering.
    bool isUnresponsive(int32_t pid) const { return unresponsive_->count(pid) > 0; }

    // Gives libatspi the timeout for one call; the element reports how the call went.
    static void limitNextCall(Timeout timeout);
    void callEnded(int32_t pid, AtspiAccessible* object, bool failed,
                   std::chrono::steady_clock::duration took, Timeout timeout);

    // Bounds of the tree search.
    static constexpr int searchNodeLimit = 4000;
    static constexpr std::chrono::milliseconds searchSlice{4};
    static constexpr std::chrono::milliseconds searchCallTimeout{200};
    static constexpr std::chrono::seconds searchRetryAfter{2};
    // After a window became active without a focus event: when to search, and how often.
    static constexpr std::chrono::milliseconds activationDelay{300};
    static constexpr int activationSearches = 3;

private:
    struct Focus {
        AtspiAccessible* object = nullptr; // owned reference
        bool fromEvent = true;             // else found by a search
    };
    struct Search;   // a tree search in progress
    struct CallTime; // what a task's calls may take together

    static void onFocus(AtspiEvent* event, void* self);
    void focusChanged(AtspiAccessible* source, bool focused);
    void tellCaretMove(int32_t pid, AtspiAccessible* source, const CallTime& time);
    AtspiAccessible* applicationFor(int32_t pid, const CallTime& time);
    AtspiAccessible* findFocused(int32_t pid, const CallTime& time);
    AtspiAccessible* askCollection(int32_t pid, AtspiAccessible* app, const CallTime& time);
    // inPlace: also search within the time; else only set up the search for the slices.
    AtspiAccessible* searchTree(int32_t pid, AtspiAccessible* app, const CallTime& time,
                                bool inPlace);
    // The process of the application an object belongs to (remembered per bus name).
    std::optional<int32_t> processIdOf(AtspiAccessible* object, const CallTime& time);
    void windowActivated(AtspiAccessible* source);
    // Looks for the application's focused element with text shortly (and again, a few times).
    void lookSoon(int32_t pid);
    static int onActivationTimer(void* self);
    // Runs the search while the time lasts; the focused element (owned) when found.
    AtspiAccessible* continueSearch(const CallTime& time);
    // continueSearch's calls; an event that ended the search meanwhile is carried out after.
    AtspiAccessible* searchOn(const CallTime& time);
    void endSearch();
    static int onSearchSlice(void* self);
    bool stillFocused(int32_t pid, AtspiAccessible* object, const CallTime& time);
    void setFocus(int32_t pid, AtspiAccessible* object, bool fromEvent);
    void forget(int32_t pid);
    void markUnresponsive(int32_t pid, AtspiAccessible* object);
    // Lets go of what is remembered about applications whose process has exited.
    void dropExited();

    WindowToken windowToken_;
    AtspiEventListener* listener_ = nullptr;
    std::unordered_map<int32_t, Focus> focused_;
    std::unique_ptr<Search> search_;
    // A search is making calls: libatspi hands its events over inside them, and one that ends
    // the search only marks it (see endSearch).
    bool searching_ = false;
    unsigned activationTimer_ = 0;
    int32_t activatedPid_ = 0;
    int activationTries_ = 0;
    // Shared with the pings in flight, which may answer after this object is gone.
    std::shared_ptr<std::unordered_set<int32_t>> unresponsive_ =
        std::make_shared<std::unordered_set<int32_t>>();
    AtspiBusProcesses busProcesses_;
    // The last focused element that takes typing, per process (see onFocusMoved).
    std::unordered_map<int32_t, std::string> caretElements_;
};

} // namespace tavelle
