#include "platform/linux/atspi/AtspiTreeSearch.h"

#include "platform/linux/atspi/AtspiElement.h"
#include "platform/linux/atspi/AtspiUnresponsiveApps.h"

#include <atspi/atspi.h>
#include <utility>
#include <vector>

namespace tavelle {

namespace {

using Steady = std::chrono::steady_clock;
using Timeout = AtspiCallTime::Timeout;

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

struct AtspiTreeSearch::Search {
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

AtspiTreeSearch::AtspiTreeSearch(AtspiUnresponsiveApps& unresponsive, Found found,
                                 Finished finished)
    : unresponsive_(unresponsive), found_(std::move(found)), finished_(std::move(finished)) {}

AtspiTreeSearch::~AtspiTreeSearch() {
    end();
}

bool AtspiTreeSearch::isFor(int32_t pid) const {
    return search_ && search_->pid == pid;
}

bool AtspiTreeSearch::isUnderWayFor(int32_t pid) const {
    return isFor(pid) && !search_->finished;
}

int32_t AtspiTreeSearch::pid() const {
    return search_ ? search_->pid : 0;
}

AtspiAccessible* AtspiTreeSearch::askCollection(AtspiUnresponsiveApps& unresponsive, int32_t pid,
                                                AtspiAccessible* app, const AtspiCallTime& time) {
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
        unresponsive.callEnded(pid, app, error != nullptr, Steady::now() - callStart, *limit);
    }
    for (guint m = 0; !error && matches && m < matches->len && !found && time.arm(); ++m)
        if (AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, m);
            AtspiElement::hasText(match))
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

AtspiAccessible* AtspiTreeSearch::search(int32_t pid, AtspiAccessible* app,
                                         const AtspiCallTime& time, bool inPlace) {
    if (search_ && search_->pid == pid && search_->finished &&
        Steady::now() - search_->finishedAt >= retryAfter)
        end();
    if (search_ && search_->pid != pid)
        end();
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
        end();
        return nullptr;
    }
    if (search_->finished)
        return nullptr;
    AtspiAccessible* found = inPlace ? carryOn(time) : nullptr;
    if (!found && search_ && !search_->finished && !search_->source)
        search_->source = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, 1, &AtspiTreeSearch::onSlice,
                                             this, nullptr);
    return found;
}

AtspiAccessible* AtspiTreeSearch::carryOn(const AtspiCallTime& time) {
    AtspiAccessible* found = searchOn(time);
    if (search_ && search_->ended) {
        if (found)
            g_object_unref(found); // an event told where the focus is meanwhile
        end();
        return nullptr;
    }
    if (found)
        end();
    return found;
}

AtspiAccessible* AtspiTreeSearch::searchOn(const AtspiCallTime& time) {
    const Raised searching(searching_);
    Search& search = *search_;
    const int32_t pid = search.pid;
    // What a node may hold at most; a hostile count costs no more.
    constexpr gint childLimit = 512;
    AtspiAccessible* found = nullptr;
    // Every call is armed first: a node cut short is looked at again, its states then known.
    while (!search.pending.empty() && search.visited < nodeLimit && !unresponsive_.contains(pid) &&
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
                if (AtspiElement::hasText(node.object)) {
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
            unresponsive_.callEnded(pid, node.object, failed, Steady::now() - callStart, *limit);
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
        unresponsive_.callEnded(pid, node.object, error != nullptr, Steady::now() - callStart,
                                *limit);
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
    if (search.pending.empty() || search.visited >= nodeLimit || unresponsive_.contains(pid)) {
        for (const Search::Node& node : search.pending)
            g_object_unref(node.object);
        search.pending.clear();
        search.finished = true;
        search.finishedAt = Steady::now();
    }
    return nullptr;
}

int AtspiTreeSearch::onSlice(void* self) {
    auto* me = static_cast<AtspiTreeSearch*>(self);
    if (!me->search_ || me->search_->finished) {
        if (me->search_)
            me->search_->source = 0;
        return G_SOURCE_REMOVE;
    }
    const guint source = me->search_->source;
    me->search_->source = 0; // this slice's own source: ended by the return below
    const int32_t pid = me->search_->pid;
    if (AtspiAccessible* found =
            me->carryOn(AtspiCallTime::startingUntil(Steady::now() + slice, sliceCallTimeout))) {
        me->found_(pid, found);
        return G_SOURCE_REMOVE;
    }
    if (!me->search_ || me->search_->finished) {
        me->finished_(pid);
        return G_SOURCE_REMOVE;
    }
    me->search_->source = source;
    return G_SOURCE_CONTINUE;
}

void AtspiTreeSearch::end() {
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

} // namespace tavelle
