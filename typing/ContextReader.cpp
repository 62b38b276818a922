#include "typing/ContextReader.h"

#include "core/Unicode.h"

#include <algorithm>

namespace tavelle {

namespace {

// At most `count` code points from the end of a UTF-8 text: more than was asked for is
// never passed on.
std::string_view lastCodePoints(std::string_view text, int64_t count) {
    size_t start = text.size();
    for (int64_t seen = 0; start > 0;) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80 && ++seen == count)
            break;
    }
    return start == 0 ? text : text.substr(start);
}

} // namespace

ContextReader::ContextReader(Accessibility& accessibility, Clock& clock, StartTime startTime,
                             ReadApp readApp)
    : accessibility_(accessibility), clock_(clock), startTime_(std::move(startTime)),
      readApp_(std::move(readApp)), budget_{clock.monotonicNow(), {}} {}

AppInfo ContextReader::app(int32_t pid) {
    const std::optional<uint64_t> started = startTime_ ? startTime_(pid) : std::nullopt;
    // A pid can be reused by another process, so an entry counts only while the start time is
    // known and unchanged. Without a start time the application is read anew on every call.
    if (auto entry = apps_.find(pid); entry != apps_.end() && entry->second.started && started &&
                                      *entry->second.started == *started)
        return entry->second.info;
    AppInfo info = readApp_ ? readApp_(pid) : AppInfo{std::nullopt, "pid " + std::to_string(pid)};
    if (apps_.size() >= cacheLimit)
        apps_.clear();
    apps_[pid] = Cached{started, info};
    return info;
}

std::optional<AccessibleElement::Timeout> ContextReader::remaining() const {
    using namespace std::chrono;
    const auto left =
        budget_.limit - duration_cast<microseconds>(clock_.monotonicNow() - budget_.start);
    if (left <= microseconds::zero())
        return std::nullopt;
    return left;
}

template <class Call>
auto ContextReader::gated(Call&& call) -> decltype(call(AccessibleElement::Timeout{})) {
    if (auto left = remaining())
        return call(*left);
    // Spent time looks like a failed call: the caller gets a null pointer or nullopt.
    return {};
}

std::optional<CursorContext> ContextReader::read(int32_t pid) {
    budget_ = Budget{clock_.monotonicNow(), budgetLimit};
    using Timeout = AccessibleElement::Timeout;

    std::unique_ptr<AccessibleElement> focused =
        gated([&](Timeout t) { return accessibility_.focusedElement(pid, t); });
    if (!focused)
        return std::nullopt;

    CursorContext context;
    const std::optional<ElementRole> role = gated([&](Timeout t) { return focused->role(t); });
    if (role) {
        context.role = role->name;
        context.isTerminal = role->isTerminal;
        if (role->subrole && !role->subrole->empty())
            context.role += (context.role.empty() ? "" : " ") + *role->subrole;
        if (role->isPassword) {
            context.isSecureField = true;
            return context; // nothing more is read from a password field
        }
        context.isSearchField = role->isSearchField;
        context.isURLField = role->isURLField;
    }

    const std::optional<TextRange> selection =
        gated([&](Timeout t) { return focused->selection(t); });
    // Applications report what they like: no position past any real text, no overflow.
    constexpr int64_t positionLimit = int64_t{1} << 40;
    if (!selection || selection->location < 0 || selection->location > positionLimit)
        return std::nullopt;
    const int64_t location = selection->location;
    const int64_t length = std::clamp<int64_t>(selection->length, 0, positionLimit);

    const int64_t from = std::max<int64_t>(0, location - beforeWindow);
    if (location > from) {
        const TextRange range{from, location - from};
        std::optional<std::string> before =
            gated([&](Timeout t) { return focused->text(range, t); });
        if (!before)
            return std::nullopt;
        // Generous for platforms whose positions are not code points, yet bounded.
        context.before = lastCodePoints(*before, range.length * 8);
        wipeString(*before);
    }

    const TextRange next{location + length, 1};
    if (auto after = gated([&](Timeout t) { return focused->text(next, t); })) {
        if (!after->empty())
            context.after =
                std::string(SegmentedText(std::string_view(*after).substr(0, 256)).character(0));
        wipeString(*after);
    }

    if (auto window = gated([&](Timeout t) { return accessibility_.focusedWindow(pid, t); }))
        context.window = std::to_string(pid) + "-" + *window;

    FieldFacts facts;
    facts.cursor = location;
    facts.characters = gated([&](Timeout t) { return focused->characterCount(t); });
    const std::optional<std::string> placeholder =
        gated([&](Timeout t) { return focused->placeholder(t); });
    facts.hasPlaceholder = placeholder && !placeholder->empty();
    context.field = facts;
    return context;
}

} // namespace tavelle
