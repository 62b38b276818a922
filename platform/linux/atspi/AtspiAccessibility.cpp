#include "platform/linux/atspi/AtspiAccessibility.h"

#include <algorithm>
#include <atspi/atspi.h>
#include <cerrno>
#include <csignal>
#include <dbus/dbus.h>
#include <gio/gio.h>
#include <tuple>
#include <utility>
#include <vector>

namespace tavelle {

namespace {

using Steady = std::chrono::steady_clock;
using Timeout = AccessibleElement::Timeout;

// A call that fails after most of its time ran out was a timeout, not a refusal.
constexpr double timedOutShare = 0.8;
// Outside a key press (a focus event): how long the calls about its source may take.
constexpr std::chrono::milliseconds focusEventTimeout{250};
constexpr const char* focusEvent = "object:state-changed:focused";
constexpr const char* activeEvent = "object:state-changed:active";
// How long asking the session bus whether accessibility is on may take.
constexpr int statusTimeoutMs = 500;

int halfInMilliseconds(Timeout timeout) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    return static_cast<int>(std::max<long long>(1, ms / 2));
}

std::optional<std::string> takeString(gchar* text) {
    if (!text)
        return std::nullopt;
    std::string result(text);
    g_free(text);
    return result;
}

// Whether the element shows text with a caret (what a read needs).
bool hasText(AtspiAccessible* object) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (text)
        g_object_unref(text);
    return text != nullptr;
}

AtspiApplication* applicationOf(AtspiAccessible* object) {
    return object ? ATSPI_OBJECT(object)->app : nullptr;
}

// The element as its application names it: the same for every object standing for it.
std::string identityOf(AtspiAccessible* object) {
    const AtspiApplication* app = applicationOf(object);
    const char* path = ATSPI_OBJECT(object)->path;
    return std::string(app && app->bus_name ? app->bus_name : "") + '\n' + (path ? path : "");
}

// An element that takes typing at a caret (an editable text, a password field, a terminal):
// where a typing run lives. Outside a key press: the focus event's time limit.
bool takesTyping(AtspiAccessible* object, AtspiRole role) {
    if (!hasText(object))
        return false;
    if (role == ATSPI_ROLE_PASSWORD_TEXT || role == ATSPI_ROLE_TERMINAL)
        return true;
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool editable = states && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
    if (states)
        g_object_unref(states);
    return editable;
}

struct PingTarget {
    std::weak_ptr<std::unordered_set<int32_t>> unresponsive;
    int32_t pid;
};

class AtspiElement final : public AccessibleElement {
public:
    AtspiElement(AtspiAccessibility& owner, int32_t pid, AtspiAccessible* object)
        : owner_(owner), pid_(pid), object_(static_cast<AtspiAccessible*>(g_object_ref(object))) {}
    ~AtspiElement() override { g_object_unref(object_); }

    std::optional<ElementRole> role(Timeout timeout) override {
        return call<ElementRole>(timeout, [&](GError** error) -> std::optional<ElementRole> {
            const AtspiRole role = atspi_accessible_get_role(object_, error);
            if (*error)
                return std::nullopt;
            ElementRole result;
            gchar* name = atspi_role_get_name(role);
            result.name = name ? name : "";
            g_free(name);
            result.isPassword = role == ATSPI_ROLE_PASSWORD_TEXT;
            result.isTerminal = role == ATSPI_ROLE_TERMINAL;
            return result;
        });
    }

    std::optional<TextRange> selection(Timeout timeout) override {
        AtspiText* text = textOf(timeout);
        if (!text)
            return std::nullopt;
        auto result = call<TextRange>(timeout, [&](GError** error) -> std::optional<TextRange> {
            const gint selections = atspi_text_get_n_selections(text, error);
            if (*error)
                return std::nullopt;
            if (selections > 0) {
                AtspiRange* range = atspi_text_get_selection(text, 0, error);
                if (*error || !range) {
                    g_free(range);
                    return std::nullopt;
                }
                const int64_t start = std::min(range->start_offset, range->end_offset);
                const int64_t end = std::max(range->start_offset, range->end_offset);
                g_free(range);
                if (end > start)
                    return TextRange{start, end - start};
            }
            const gint caret = atspi_text_get_caret_offset(text, error);
            if (*error || caret < 0)
                return std::nullopt;
            return TextRange{caret, 0};
        });
        g_object_unref(text);
        return result;
    }

    std::optional<std::string> text(TextRange range, Timeout timeout) override {
        AtspiText* text = textOf(timeout);
        if (!text)
            return std::nullopt;
        auto result = call<std::string>(timeout, [&](GError** error) {
            return takeString(atspi_text_get_text(text, static_cast<gint>(range.location),
                                                  static_cast<gint>(range.location + range.length),
                                                  error));
        });
        g_object_unref(text);
        return result;
    }

    std::optional<int64_t> characterCount(Timeout timeout) override {
        AtspiText* text = textOf(timeout);
        if (!text)
            return std::nullopt;
        auto result = call<int64_t>(timeout, [&](GError** error) -> std::optional<int64_t> {
            const gint count = atspi_text_get_character_count(text, error);
            if (*error || count < 0)
                return std::nullopt;
            return count;
        });
        g_object_unref(text);
        return result;
    }

    std::optional<std::string> placeholder(Timeout timeout) override {
        return call<std::string>(timeout, [&](GError** error) -> std::optional<std::string> {
            GHashTable* attributes = atspi_accessible_get_attributes(object_, error);
            if (*error || !attributes) {
                if (attributes)
                    g_hash_table_unref(attributes);
                return std::nullopt;
            }
            std::optional<std::string> result;
            if (auto* value =
                    static_cast<const char*>(g_hash_table_lookup(attributes, "placeholder-text")))
                result = std::string(value);
            g_hash_table_unref(attributes);
            return result;
        });
    }

private:
    // Its interfaces may not be known yet: asking is a call of its own.
    AtspiText* textOf(Timeout timeout) {
        if (owner_.isUnresponsive(pid_) || timeout <= Timeout::zero())
            return nullptr;
        AtspiAccessibility::limitNextCall(timeout);
        return atspi_accessible_get_text_iface(object_);
    }

    template <class T, class Call> std::optional<T> call(Timeout timeout, Call&& body) {
        if (owner_.isUnresponsive(pid_) || timeout <= Timeout::zero())
            return std::nullopt;
        AtspiAccessibility::limitNextCall(timeout);
        GError* error = nullptr;
        const auto start = Steady::now();
        std::optional<T> result = body(&error);
        owner_.callEnded(pid_, object_, error != nullptr, Steady::now() - start, timeout);
        if (error)
            g_error_free(error);
        return error ? std::nullopt : result;
    }

    AtspiAccessibility& owner_;
    int32_t pid_;
    AtspiAccessible* object_;
};

} // namespace

struct AtspiAccessibility::Search {
    struct Node {
        AtspiAccessible* object; // owned reference
        gint next = -1;          // the next child to look at; -1: the node itself is not yet
        gint count = 0;
    };
    int32_t pid = 0;
    std::vector<Node> pending; // a stack, the next node last
    int visited = 0;
    guint source = 0;      // the main-loop slice that carries it on
    bool finished = false; // the tree is searched and nothing was focused
    bool ended = false;    // ended while its calls were under way: gone once they return
    Steady::time_point finishedAt;
};

namespace {

// Sets a flag for a scope; the flag's old value comes back after it.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag), old_(std::exchange(flag, true)) {}
    ~Raised() { flag_ = old_; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
    bool old_;
};

} // namespace

// The time a task's calls may take together. Within a key press it bounds every call; on the
// main loop (a slice) it only lets no call start after it, each call having perCall.
struct AtspiAccessibility::CallTime {
    Steady::time_point end;
    Timeout perCall;
    bool bindsCalls;

    static CallTime within(Timeout total) { return {Steady::now() + total, total, true}; }
    static CallTime startingUntil(Steady::time_point end, Timeout perCall) {
        return {end, perCall, false};
    }
    Timeout left() const {
        return std::max(Timeout::zero(), std::chrono::duration_cast<Timeout>(end - Steady::now()));
    }
    // Before every call: nothing once the time is up; else the call's time, given to libatspi.
    std::optional<Timeout> arm() const {
        const Timeout rest = left();
        if (rest <= Timeout::zero())
            return std::nullopt;
        const Timeout limit = bindsCalls ? std::min(perCall, rest) : perCall;
        AtspiAccessibility::limitNextCall(limit);
        return limit;
    }
};

AtspiAccessibility::AtspiAccessibility(WindowToken windowToken)
    : windowToken_(std::move(windowToken)) {}

AtspiAccessibility::~AtspiAccessibility() {
    close();
}

bool AtspiAccessibility::isEnabled() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error)
            g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, statusTimeoutMs, nullptr, &error);
    bool enabled = false;
    if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        enabled = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                  g_variant_get_boolean(value);
        if (value)
            g_variant_unref(value);
        g_variant_unref(reply);
    }
    if (error)
        g_error_free(error);
    g_object_unref(bus);
    return enabled;
}

bool AtspiAccessibility::isAvailable() const {
    DBusConnection* bus = listener_ ? atspi_get_a11y_bus() : nullptr;
    return bus && dbus_connection_get_is_connected(bus) && isEnabled();
}

bool AtspiAccessibility::open() {
    if (listener_)
        return true;
    if (!isEnabled())
        return false;
    // Once per process: libatspi does not come back cleanly from atspi_exit().
    static const int initialized = atspi_init();
    if (initialized > 1)
        return false;
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus || !dbus_connection_get_is_connected(bus))
        return false;
    listener_ = atspi_event_listener_new(&AtspiAccessibility::onFocus, this, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(listener_, focusEvent, &error) ||
        !atspi_event_listener_register(listener_, activeEvent, &error)) {
        if (error)
            g_error_free(error);
        g_object_unref(listener_);
        listener_ = nullptr;
        return false;
    }
    return true;
}

void AtspiAccessibility::close() {
    if (listener_) {
        atspi_event_listener_deregister(listener_, focusEvent, nullptr);
        atspi_event_listener_deregister(listener_, activeEvent, nullptr);
        g_object_unref(listener_);
        listener_ = nullptr;
    }
    endSearch();
    if (activationTimer_)
        g_source_remove(activationTimer_);
    activationTimer_ = 0;
    for (auto& [pid, focus] : focused_)
        g_object_unref(focus.object);
    focused_.clear();
    caretElements_.clear();
    busProcesses_.clear();
    unresponsive_ = std::make_shared<std::unordered_set<int32_t>>();
}

void AtspiAccessibility::limitNextCall(Timeout timeout) {
    // libatspi may wait up to twice this, and no start-up allowance for new applications.
    atspi_set_timeout(halfInMilliseconds(timeout), 0);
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

std::optional<int32_t> AtspiAccessibility::processIdOf(AtspiAccessible* object,
                                                       const CallTime& time) {
    if (auto pid = busProcesses_.known(object))
        return pid;
    const auto limit = time.arm();
    if (!limit)
        return std::nullopt;
    return busProcesses_.ask(object, halfInMilliseconds(*limit));
}

void AtspiAccessibility::windowActivated(AtspiAccessible* source) {
    const auto pid = processIdOf(source, CallTime::within(focusEventTimeout));
    if (!pid || *pid <= 0)
        return;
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
    const CallTime time = CallTime::within(searchCallTimeout);
    const auto entry = me->focused_.find(pid);
    // An announced focus without text (Writer's root pane) is looked past, as a read would.
    const bool lookPast = entry != me->focused_.end() && entry->second.fromEvent && time.arm() &&
                          !hasText(entry->second.object);
    if (me->activationTries_-- <= 0 || (entry != me->focused_.end() && !lookPast) ||
        me->isUnresponsive(pid))
        return G_SOURCE_REMOVE;
    if (me->search_ && me->search_->pid == pid && !me->search_->finished)
        return G_SOURCE_REMOVE; // one is under way
    if (AtspiAccessible* app = me->applicationFor(pid, time)) {
        if (me->search_ && me->search_->pid == pid)
            me->endSearch();
        if (AtspiAccessible* inner = lookPast ? me->askCollection(pid, app, time) : nullptr)
            me->setFocus(pid, inner, false);
        else
            me->searchTree(pid, app, time, false);
        g_object_unref(app);
    } else {
        me->activationTimer_ = g_timeout_add(static_cast<guint>(activationDelay.count()),
                                             &AtspiAccessibility::onActivationTimer, me);
    }
    return G_SOURCE_REMOVE;
}

void AtspiAccessibility::focusChanged(AtspiAccessible* source, bool focused) {
    const CallTime time = CallTime::within(focusEventTimeout);
    const auto found = processIdOf(source, time);
    if (!found)
        return;
    const int32_t pid = *found;
    if (focused) {
        const auto entry = focused_.find(pid);
        const bool moved = entry == focused_.end() || entry->second.object != source;
        if (entry == focused_.end())
            dropExited(); // a new application: a good moment to forget the ones gone
        setFocus(pid, static_cast<AtspiAccessible*>(g_object_ref(source)), true);
        // So that the first key press finds the element inside at once.
        if (moved && time.arm() && !hasText(source))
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
void AtspiAccessibility::tellCaretMove(int32_t pid, AtspiAccessible* source, const CallTime& time) {
    AtspiRole role = ATSPI_ROLE_INVALID;
    if (time.arm()) {
        GError* error = nullptr;
        role = atspi_accessible_get_role(source, &error);
        if (error) {
            g_error_free(error);
            role = ATSPI_ROLE_INVALID;
        }
    }
    if (role != ATSPI_ROLE_INVALID && time.arm() && !takesTyping(source, role))
        return;
    std::string element = identityOf(source);
    std::string& caret = caretElements_[pid];
    if (caret == element)
        return;
    caret = std::move(element);
    onFocusMoved(pid, role == ATSPI_ROLE_PASSWORD_TEXT);
}

void AtspiAccessibility::setFocus(int32_t pid, AtspiAccessible* object, bool fromEvent) {
    if (search_ && search_->pid == pid)
        endSearch(); // an event tells better than the search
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
        unresponsive_->erase(pid);
    }
    std::erase_if(caretElements_, [&](const auto& entry) { return exited(entry.first); });
    if (search_ && exited(search_->pid))
        endSearch();
    busProcesses_.forget(exited);
}

AtspiAccessible* AtspiAccessibility::applicationFor(int32_t pid, const CallTime& time) {
    // The first use reads the list of applications from the registry.
    if (!time.arm())
        return nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    AtspiAccessible* found = nullptr;
    // The second pass reads the list of applications afresh: one that registered late (Qt,
    // when the bus is switched on after it started) may be missing from what was read before.
    for (int pass = 0; pass < 2 && !found && time.arm(); ++pass) {
        if (pass == 1)
            atspi_accessible_clear_cache(desktop);
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(desktop, &error);
        for (gint i = 0; !error && i < count && !found && time.arm(); ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (error || !app)
                break;
            if (processIdOf(app, time) == pid)
                found = app;
            else
                g_object_unref(app);
        }
        if (error)
            g_error_free(error);
    }
    g_object_unref(desktop);
    return found;
}

AtspiAccessible* AtspiAccessibility::askCollection(int32_t pid, AtspiAccessible* app,
                                                   const CallTime& time) {
    if (!time.arm())
        return nullptr;
    AtspiCollection* collection = atspi_accessible_get_collection_iface(app);
    if (!collection)
        return nullptr;
    AtspiAccessible* found = nullptr;
    AtspiStateSet* states = atspi_state_set_new(nullptr);
    atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
    AtspiMatchRule* rule = atspi_match_rule_new(
        states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
        ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
    GError* error = nullptr;
    GArray* matches = nullptr;
    if (const auto limit = time.arm()) {
        const auto callStart = Steady::now();
        // Writer marks its window's root pane focused too: the first focused element with text.
        constexpr gint matchLimit = 8;
        matches = atspi_collection_get_matches(
            collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, matchLimit, TRUE, &error);
        callEnded(pid, app, error != nullptr, Steady::now() - callStart, *limit);
    }
    for (guint m = 0; !error && matches && m < matches->len && !found && time.arm(); ++m)
        if (AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, m); hasText(match))
            found = static_cast<AtspiAccessible*>(g_object_ref(match));
    if (matches) {
        for (guint m = 0; m < matches->len; ++m)
            g_object_unref(g_array_index(matches, AtspiAccessible*, m));
        g_array_free(matches, TRUE);
    }
    if (error)
        g_error_free(error);
    g_object_unref(rule);
    g_object_unref(states);
    g_object_unref(collection);
    return found;
}

AtspiAccessible* AtspiAccessibility::findFocused(int32_t pid, const CallTime& time) {
    // The focus moved before Tavelle listened, or without telling.
    AtspiAccessible* app = applicationFor(pid, time);
    if (!app)
        return nullptr;
    AtspiAccessible* found = askCollection(pid, app, time);
    if (!found && time.left() > Timeout::zero())
        found = searchTree(pid, app, time, true);
    g_object_unref(app);
    return found;
}

AtspiAccessible* AtspiAccessibility::searchTree(int32_t pid, AtspiAccessible* app,
                                                const CallTime& time, bool inPlace) {
    if (search_ && search_->pid == pid && search_->finished &&
        Steady::now() - search_->finishedAt >= searchRetryAfter)
        endSearch();
    if (search_ && search_->pid != pid)
        endSearch();
    if (!search_) {
        const Raised searching(searching_);
        search_ = std::make_unique<Search>();
        search_->pid = pid;
        // States read before may be stale: nothing told of their change.
        atspi_accessible_clear_cache(app);
        // The windows, the active one searched first; those not listed in time come after.
        GError* error = nullptr;
        gint count = -1;
        if (time.arm())
            count = std::min(atspi_accessible_get_child_count(app, &error), 64);
        gint listed = 0;
        std::vector<AtspiAccessible*> active, others;
        for (; !error && listed < count && time.arm(); ++listed) {
            AtspiAccessible* window = atspi_accessible_get_child_at_index(app, listed, &error);
            if (error || !window)
                break;
            AtspiStateSet* states = time.arm() ? atspi_accessible_get_state_set(window) : nullptr;
            const bool isActive = states && atspi_state_set_contains(states, ATSPI_STATE_ACTIVE);
            if (states)
                g_object_unref(states);
            (isActive ? active : others).push_back(window);
        }
        if (error) {
            g_error_free(error);
            listed = count;
        }
        auto* held = static_cast<AtspiAccessible*>(g_object_ref(app));
        if (count < 0)
            search_->pending.push_back({held}); // not even its windows were counted
        else if (listed < count)
            search_->pending.push_back({held, listed, count});
        else
            g_object_unref(held);
        for (auto it = others.rbegin(); it != others.rend(); ++it)
            search_->pending.push_back({*it});
        for (auto it = active.rbegin(); it != active.rend(); ++it)
            search_->pending.push_back({*it});
    }
    if (search_->ended) {
        endSearch();
        return nullptr;
    }
    if (search_->finished)
        return nullptr;
    AtspiAccessible* found = inPlace ? continueSearch(time) : nullptr;
    if (!found && search_ && !search_->finished && !search_->source)
        search_->source = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, 1,
                                             &AtspiAccessibility::onSearchSlice, this, nullptr);
    return found;
}

AtspiAccessible* AtspiAccessibility::continueSearch(const CallTime& time) {
    AtspiAccessible* found = searchOn(time);
    if (search_ && search_->ended) {
        if (found)
            g_object_unref(found); // an event told where the focus is meanwhile
        endSearch();
        return nullptr;
    }
    if (found)
        endSearch();
    return found;
}

AtspiAccessible* AtspiAccessibility::searchOn(const CallTime& time) {
    const Raised searching(searching_);
    Search& search = *search_;
    const int32_t pid = search.pid;
    // What a node may hold at most; a hostile count costs no more.
    constexpr gint childLimit = 512;
    AtspiAccessible* found = nullptr;
    // Every call is armed first: a node cut short is looked at again, its states then known.
    while (!search.pending.empty() && search.visited < searchNodeLimit && !isUnresponsive(pid) &&
           !search.ended) {
        Search::Node& node = search.pending.back();
        if (node.next < 0) {
            if (!time.arm())
                break;
            AtspiStateSet* states = atspi_accessible_get_state_set(node.object);
            // Qt also marks a focused widget's parts and its tab focused; those take no keys.
            const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED) &&
                                 atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
            if (states)
                g_object_unref(states);
            if (focused) {
                if (!time.arm())
                    break;
                if (hasText(node.object)) {
                    found = node.object;
                    search.pending.pop_back();
                    break;
                }
            }
            const auto limit = time.arm();
            if (!limit)
                break;
            GError* error = nullptr;
            const auto callStart = Steady::now();
            const gint count = atspi_accessible_get_child_count(node.object, &error);
            const bool failed = error != nullptr;
            callEnded(pid, node.object, failed, Steady::now() - callStart, *limit);
            if (error)
                g_error_free(error);
            node.next = 0;
            node.count = failed ? 0 : std::clamp(count, 0, childLimit);
            ++search.visited;
        }
        if (node.next >= node.count) {
            g_object_unref(node.object);
            search.pending.pop_back();
            continue;
        }
        const auto limit = time.arm();
        if (!limit)
            break;
        GError* error = nullptr;
        const auto callStart = Steady::now();
        AtspiAccessible* child =
            atspi_accessible_get_child_at_index(node.object, node.next, &error);
        callEnded(pid, node.object, error != nullptr, Steady::now() - callStart, *limit);
        ++node.next;
        if (error) {
            g_error_free(error);
            node.next = node.count;
        }
        if (child)
            search.pending.push_back({child}); // node is no longer valid from here
    }
    if (found || search.ended)
        return found;
    if (search.pending.empty() || search.visited >= searchNodeLimit || isUnresponsive(pid)) {
        for (const Search::Node& node : search.pending)
            g_object_unref(node.object);
        search.pending.clear();
        search.finished = true;
        search.finishedAt = Steady::now();
    }
    return nullptr;
}

int AtspiAccessibility::onSearchSlice(void* self) {
    auto* me = static_cast<AtspiAccessibility*>(self);
    if (!me->search_ || me->search_->finished) {
        if (me->search_)
            me->search_->source = 0;
        return G_SOURCE_REMOVE;
    }
    const guint source = me->search_->source;
    me->search_->source = 0; // this slice's own source: ended by the return below
    const int32_t pid = me->search_->pid;
    if (AtspiAccessible* found = me->continueSearch(
            CallTime::startingUntil(Steady::now() + searchSlice, searchCallTimeout))) {
        me->setFocus(pid, found, false);
        return G_SOURCE_REMOVE;
    }
    if (!me->search_ || me->search_->finished) {
        if (pid == me->activatedPid_ && me->activationTries_ > 0 && !me->activationTimer_)
            me->activationTimer_ = g_timeout_add(
                static_cast<guint>(std::chrono::milliseconds(searchRetryAfter).count()),
                &AtspiAccessibility::onActivationTimer, me);
        return G_SOURCE_REMOVE;
    }
    me->search_->source = source;
    return G_SOURCE_CONTINUE;
}

void AtspiAccessibility::endSearch() {
    if (!search_)
        return;
    if (searching_) {
        search_->ended = true;
        return;
    }
    if (search_->source)
        g_source_remove(search_->source);
    for (const Search::Node& node : search_->pending)
        g_object_unref(node.object);
    search_.reset();
}

bool AtspiAccessibility::stillFocused(int32_t pid, AtspiAccessible* object, const CallTime& time) {
    const auto limit = time.arm();
    if (!limit)
        return false;
    atspi_accessible_clear_cache(object);
    const auto start = Steady::now();
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    if (states)
        g_object_unref(states);
    callEnded(pid, object, !focused, Steady::now() - start, *limit);
    return focused;
}

std::unique_ptr<AccessibleElement> AtspiAccessibility::focusedElement(int32_t pid,
                                                                      Timeout timeout) {
    if (!listener_ || pid <= 0 || isUnresponsive(pid))
        return nullptr;
    const CallTime time = CallTime::within(timeout);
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
    if (focus && time.arm() && !hasText(focus.get()))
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
    return std::make_unique<AtspiElement>(*this, pid, focus.get());
}

std::optional<std::string> AtspiAccessibility::focusedWindow(int32_t pid, Timeout) {
    return windowToken_ ? windowToken_(pid) : std::nullopt;
}

void AtspiAccessibility::callEnded(int32_t pid, AtspiAccessible* object, bool failed,
                                   std::chrono::steady_clock::duration took, Timeout timeout) {
    // libatspi was given half the time; a failure after most of that is the app not answering.
    const auto given = std::chrono::milliseconds(halfInMilliseconds(timeout));
    if (failed && took >= std::chrono::duration_cast<Steady::duration>(given * timedOutShare))
        markUnresponsive(pid, object);
}

void AtspiAccessibility::markUnresponsive(int32_t pid, AtspiAccessible* object) {
    if (!unresponsive_->insert(pid).second)
        return;
    // A ping without a time limit: its answer (whatever it says) shows the application is back.
    AtspiApplication* app = applicationOf(object);
    DBusMessage* ping =
        app && app->bus && app->bus_name
            ? dbus_message_new_method_call(app->bus_name, "/org/a11y/atspi/accessible/root",
                                           "org.freedesktop.DBus.Peer", "Ping")
            : nullptr;
    DBusPendingCall* pending = nullptr;
    if (!ping ||
        !dbus_connection_send_with_reply(app->bus, ping, &pending, DBUS_TIMEOUT_INFINITE) ||
        !pending) {
        if (ping)
            dbus_message_unref(ping);
        unresponsive_->erase(pid); // cannot watch it: do not write it off
        return;
    }
    dbus_message_unref(ping);
    auto* target = new PingTarget{unresponsive_, pid};
    dbus_pending_call_set_notify(
        pending,
        [](DBusPendingCall* call, void* data) {
            auto* target = static_cast<PingTarget*>(data);
            if (auto unresponsive = target->unresponsive.lock())
                unresponsive->erase(target->pid);
            dbus_pending_call_unref(call);
        },
        target, [](void* data) { delete static_cast<PingTarget*>(data); });
}

} // namespace tavelle
