#include "typing/BackspaceLanding.h"

#include "core/Unicode.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace tavelle {

namespace {
using namespace std::chrono;

// Positions in accessible text count code points.
int64_t codePoints(std::string_view utf8) {
    return static_cast<int64_t>(unicode::codePointCount(utf8));
}
} // namespace

BackspaceLanding::BackspaceLanding(Accessibility& accessibility, Clock& clock, Pause pause)
    : accessibility_(accessibility), clock_(clock), pause_(std::move(pause)) {
    if (!pause_)
        pause_ = [](microseconds time) { std::this_thread::sleep_for(time); };
}

microseconds BackspaceLanding::left(steady_clock::time_point deadline) {
    return std::max(duration_cast<microseconds>(deadline - clock_.monotonicNow()),
                    microseconds::zero());
}

bool BackspaceLanding::begin(int32_t pid, std::string_view typed, int count, milliseconds limit) {
    element_.reset();
    const SegmentedText characters(typed);
    const size_t size = characters.size();
    if (count <= 0 || size < static_cast<size_t>(count))
        return false;
    const size_t from = size - std::min<size_t>(size, static_cast<size_t>(count) + context);
    // Never more than the deleted characters and their context are copied: the rest of what
    // was typed stays in the tap's buffer only.
    const WipedString expected(characters.slice(from, size));
    const int64_t length = codePoints(characters.slice(from, size));
    // An application that deletes a code point per Backspace never gets this far back: that
    // ends in the fixed pause, never in typing on early.
    deleted_ = codePoints(characters.slice(size - static_cast<size_t>(count), size));
    const auto deadline = clock_.monotonicNow() + limit;
    element_ = accessibility_.focusedElement(pid, left(deadline));
    if (!element_)
        return false;
    std::optional<WipedString> last;
    auto lastChange = clock_.monotonicNow();
    while (left(deadline) > microseconds::zero()) {
        const std::optional<TextRange> selection = element_->selection(left(deadline));
        // A selection is what a Backspace would take: not the characters counted here.
        if (!selection || selection->length != 0)
            break;
        // A field shorter than the text expected has not caught up yet.
        WipedString read;
        if (selection->location >= length) {
            const std::optional<std::string> before =
                element_->text({selection->location - length, length}, left(deadline));
            if (!before)
                break;
            read.assign(before->begin(), before->end());
        }
        if (read == expected) {
            caret_ = selection->location;
            return true;
        }
        // Only a text of full length that stays different is given up early: a shorter one is
        // an application still behind the keys (Writer at machine speed, for a while).
        if (read != last || read.empty()) {
            last = std::move(read);
            lastChange = clock_.monotonicNow();
        } else if (clock_.monotonicNow() - lastChange >= settled) {
            break;
        }
        pause_(betweenReads);
    }
    element_.reset();
    return false;
}

bool BackspaceLanding::await(milliseconds limit) {
    if (!element_)
        return false;
    const auto deadline = clock_.monotonicNow() + limit;
    bool landed = false;
    while (left(deadline) > microseconds::zero()) {
        const std::optional<TextRange> selection = element_->selection(left(deadline));
        if (!selection)
            break;
        if (selection->location <= caret_ - deleted_) {
            landed = true;
            break;
        }
        pause_(betweenReads);
    }
    element_.reset();
    return landed;
}

} // namespace tavelle
