#include "platform/linux/atspi/AtspiAccessibility.h"

#include "platform/linux/atspi/AtspiElement.h"

#include <atspi/atspi.h>
#include <cerrno>
#include <csignal>
#include <dbus/dbus.h>
#include <tuple>
#include <utility>
#include <vector>

namespace tavelle {

namespace {

using Steady = std::chrono::steady_clock;
using Timeout = AccessibleElement::Timeout;

// Outside a key press (a focus event): how long the calls about its source may take.
constexpr std::chrono::milliseconds focusEventTimeout{250};
constexpr const char* focusEvent = "object:state-changed:focused";
constexpr const char* activeEvent = "object:state-changed:active";
// How long asking the session bus whether accessibility is on may take.
constexpr int statusTimeoutMs = 500;

} // namespace

AtspiAccessibility::AtspiAccessibility(WindowToken windowToken)
    : windowToken_(std::move(windowToken)),
      search_(
          unresponsive_,
          [this](int32_t pid, AtspiAccessible* found) { setFocus(pid, found, false); },
          [this](int32_t pid) { searchFinished(pid); }) {}

AtspiAccessibility::~AtspiAccessibility() {
    close();
}

bool AtspiAccessibility::isAvailable() const {
    DBusConnection* bus = listener_ ? atspi_get_a11y_bus() : nullptr;
    return bus && dbus_connection_get_is_connected(bus) && status_.isEnabled();
}

bool AtspiAccessibility::open() {
    if (listener_)
        return true;
    // One question now; after it the launcher's signals tell.
    if (!status_.watch(
            [this] {
                if (onStatusChanged)
                    onStatusChanged();
            },
            statusTimeoutMs) ||
        !status_.isEnabled()) {
        status_.stop();
        return false;
    }
    // Once per process: libatspi does not come back cleanly from atspi_exit().
    static const int initialized = atspi_init();
    DBusConnection* bus = initialized > 1 ? nullptr : atspi_get_a11y_bus();
    if (!bus || !dbus_connection_get_is_connected(bus)) {
        status_.stop();
        return false;
    }
    listener_ = atspi_event_listener_new(&AtspiAccessibility::onFocus, this, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(listener_, focusEvent, &error) ||
        !atspi_event_listener_register(listener_, activeEvent, &error)) {
        if (error)
            g_error_free(error);
        g_object_unref(listener_);
        listener_ = nullptr;
        status_.stop();
        return false;
    }
    return true;
}

void AtspiAccessibility::close() {
    status_.stop();
    if (listener_) {
        atspi_event_listener_deregister(listener_, focusEvent, nullptr);
        atspi_event_listener_deregister(listener_, activeEvent, nullptr);
        g_object_unref(listener_);
        listener_ = nullptr;
    }
    search_.end();
    if (activationTimer_)
        g_source_remove(activationTimer_);
    activationTimer_ = 0;
    for (auto& [pid, focus] : focused_)
        g_object_unref(focus.object);
    focused_.clear();
    caretElements_.clear();
    searchBoxes_.clear();
    processes_.clear();
    unresponsive_.clear();
    chromium_.clear();
}

void AtspiAccessibility::onFocus(AtspiEvent* event, void* self) {
    auto* me = static_cast<AtspiAccessibility*>(self);
    if (event && event->source && event->type) {
        if (g_str_has_prefix(event->type, activeEvent)) {
            if (event->detail1 != 0)
                me->windowActivated(event->source);
        } else {
            me->focusChanged(event->source, event->detail1 != 0);
        }
    }
    if (event)
        g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiAccessibility::windowActivated(AtspiAccessible* source) {
    const AtspiCallTime time = AtspiCallTime::within(focusEventTimeout);
    const auto pid = processes_.processOf(source, time);
    if (!pid || *pid <= 0)
        return;
    if (chromium_.askFor(source, time)) {
        lookSoon(*pid); // its tree is there shortly
        return;
    }
    if (auto entry = focused_.find(*pid); entry != focused_.end() && entry->second.fromEvent)
        return; // it tells where its focus is
    lookSoon(*pid);
}

void AtspiAccessibility::lookSoon(int32_t pid) {
    // Its window is still being filled in: look a little later, and again while nothing is
    // focused in it yet.
    if (activationTimer_)
        g_source_remove(activationTimer_);
    activatedPid_ = pid;
    activationTries_ = activationSearches;
    activationTimer_ = g_timeout_add(static_cast<guint>(activationDelay.count()),
                                     &AtspiAccessibility::onActivationTimer, this);
}

int AtspiAccessibility::onActivationTimer(void* self) {
    auto* me = static_cast<AtspiAccessibility*>(self);
    me->activationTimer_ = 0;
    const int32_t pid = me->activatedPid_;
    const AtspiCallTime time = AtspiCallTime::within(AtspiTreeSearch::sliceCallTimeout);
    const auto entry = me->focused_.find(pid);
    // An announced focus without text (Writer's root pane) is looked past, as a read would.
    const bool lookPast = entry != me->focused_.end() && entry->second.fromEvent && time.arm() &&
                          !AtspiElement::hasText(entry->second.object);
    if (me->activationTries_-- <= 0 || (entry != me->focused_.end() && !lookPast) ||
        me->isUnresponsive(pid))
        return G_SOURCE_REMOVE;
    if (me->search_.isUnderWayFor(pid))
        return G_SOURCE_REMOVE; // one is under way
    if (AtspiAccessible* app = me->processes_.applicationOf(pid, time)) {
        if (me->search_.isFor(pid))
            me->search_.end();
        if (AtspiAccessible* inner =
                lookPast ? AtspiTreeSearch::askCollection(me->unresponsive_, pid, app, time)
                         : nullptr)
            me->setFocus(pid, inner, false);
        else
            me->search_.search(pid, app, time, false);
        g_object_unref(app);
    } else {
        me->activationTimer_ = g_timeout_add(static_cast<guint>(activationDelay.count()),
                                             &AtspiAccessibility::onActivationTimer, me);
    }
    return G_SOURCE_REMOVE;
}

void AtspiAccessibility::searchFinished(int32_t pid) {
    if (pid == activatedPid_ && activationTries_ > 0 && !activationTimer_)
        activationTimer_ = g_timeout_add(
            static_cast<guint>(std::chrono::milliseconds(AtspiTreeSearch::retryAfter).count()),
            &AtspiAccessibility::onActivationTimer, this);
}

void AtspiAccessibility::focusChanged(AtspiAccessible* source, bool focused) {
    const AtspiCallTime time = AtspiCallTime::within(focusEventTimeout);
    const auto found = processes_.processOf(source, time);
    if (!found)
        return;
    const int32_t pid = *found;
    if (focused) {
        const auto entry = focused_.find(pid);
        const bool moved = entry == focused_.end() || entry->second.object != source;
        if (entry == focused_.end())
            dropExited(); // a new application: a good moment to forget the ones gone
        const bool asked = chromium_.askFor(source, time);
        setFocus(pid, static_cast<AtspiAccessible*>(g_object_ref(source)), true);
        // So that the first key press finds the element inside at once.
        if (asked || (moved && time.arm() && !AtspiElement::hasText(source)))
            lookSoon(pid);
        if (onFocusMoved)
            tellCaretMove(pid, source, time);
    } else if (auto entry = focused_.find(pid);
               entry != focused_.end() && entry->second.object == source) {
        forget(pid);
    }
}

// The caret moves only to another element that takes typing. The same element focused again
// (a window's focus coming back; Firefox while it is typed into) and elements without a caret
// (buttons, a web page's document) leave it where it is. An element that does not say in time
// what it is counts as one with a caret.
void AtspiAccessibility::tellCaretMove(int32_t pid, AtspiAccessible* source,
                                       const AtspiCallTime& time) {
    AtspiRole role = ATSPI_ROLE_INVALID;
    if (time.arm()) {
        GError* error = nullptr;
        role = atspi_accessible_get_role(source, &error);
        if (error) {
            g_error_free(error);
            role = ATSPI_ROLE_INVALID;
        }
    }
    if (role != ATSPI_ROLE_INVALID && time.arm() && !AtspiElement::takesTyping(source, role))
        return;
    std::string element = AtspiElement::identityOf(source);
    std::string& caret = caretElements_[pid];
    if (caret == element)
        return;
    caret = std::move(element);
    onFocusMoved(pid, role == ATSPI_ROLE_PASSWORD_TEXT);
}

void AtspiAccessibility::setFocus(int32_t pid, AtspiAccessible* object, bool fromEvent) {
    if (search_.isFor(pid))
        search_.end(); // an event tells better than the search
    auto& focus = focused_[pid];
    if (focus.object)
        g_object_unref(focus.object);
    focus = Focus{object, fromEvent};
}

void AtspiAccessibility::forget(int32_t pid) {
    if (auto entry = focused_.find(pid); entry != focused_.end()) {
        g_object_unref(entry->second.object);
        focused_.erase(entry);
    }
}

void AtspiAccessibility::dropExited() {
    const auto exited = [](int32_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; };
    std::vector<int32_t> gone;
    for (const auto& [pid, focus] : focused_)
        if (exited(pid))
            gone.push_back(pid);
    for (int32_t pid : gone) {
        forget(pid);
        unresponsive_.erase(pid);
    }
    std::erase_if(caretElements_, [&](const auto& entry) { return exited(entry.first); });
    if (search_.pid() != 0 && exited(search_.pid()))
        search_.end();
    processes_.dropExited(exited);
}

AtspiAccessible* AtspiAccessibility::findFocused(int32_t pid, const AtspiCallTime& time) {
    // The focus moved before Tavelle listened, or without telling.
    AtspiAccessible* app = processes_.applicationOf(pid, time);
    if (!app)
        return nullptr;
    if (chromium_.askFor(app, time))
        lookSoon(pid); // its tree is there shortly
    AtspiAccessible* found = AtspiTreeSearch::askCollection(unresponsive_, pid, app, time);
    if (!found && time.left() > Timeout::zero())
        found = search_.search(pid, app, time, true);
    g_object_unref(app);
    return found;
}

bool AtspiAccessibility::stillFocused(int32_t pid, AtspiAccessible* object,
                                      const AtspiCallTime& time) {
    const auto limit = time.arm();
    if (!limit)
        return false;
    atspi_accessible_clear_cache(object);
    const auto start = Steady::now();
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    if (states)
        g_object_unref(states);
    unresponsive_.callEnded(pid, object, !focused, Steady::now() - start, *limit);
    return focused;
}

std::unique_ptr<AccessibleElement> AtspiAccessibility::focusedElement(int32_t pid,
                                                                      Timeout timeout) {
    if (!listener_ || pid <= 0 || isUnresponsive(pid))
        return nullptr;
    const AtspiCallTime time = AtspiCallTime::within(timeout);
    // libatspi hands its events over inside its calls, and they change what is remembered:
    // the focus is held by a reference of its own and looked up again after each step.
    using Held = std::unique_ptr<AtspiAccessible, void (*)(gpointer)>;
    auto remembered = [&] {
        const auto entry = focused_.find(pid);
        return entry == focused_.end()
                   ? std::pair(Held(nullptr, g_object_unref), true)
                   : std::pair(
                         Held(static_cast<AtspiAccessible*>(g_object_ref(entry->second.object)),
                              g_object_unref),
                         entry->second.fromEvent);
    };
    auto [focus, fromEvent] = remembered();
    // A focus found by search is not followed by events: it may have moved on since.
    if (focus && !fromEvent && !stillFocused(pid, focus.get(), time)) {
        if (const auto entry = focused_.find(pid);
            entry != focused_.end() && entry->second.object == focus.get())
            forget(pid);
        std::tie(focus, fromEvent) = remembered();
    }
    // Writer announces the focus of its window's root pane, not of the paragraph in it.
    if (focus && time.arm() && !AtspiElement::hasText(focus.get()))
        if (AtspiAccessible* inner = findFocused(pid, time)) {
            setFocus(pid, inner, false);
            focus.reset(static_cast<AtspiAccessible*>(g_object_ref(inner)));
        }
    if (!focus) {
        if (isUnresponsive(pid) || time.left() <= Timeout::zero())
            return nullptr;
        AtspiAccessible* found = findFocused(pid, time);
        if (!found)
            return nullptr;
        setFocus(pid, found, false);
        focus.reset(static_cast<AtspiAccessible*>(g_object_ref(found)));
    }
    return std::make_unique<AtspiElement>(unresponsive_, pid, focus.get(), &searchBoxes_);
}

std::optional<std::string> AtspiAccessibility::focusedWindow(int32_t pid, Timeout) {
    return windowToken_ ? windowToken_(pid) : std::nullopt;
}

} // namespace tavelle
