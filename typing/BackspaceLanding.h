#pragma once

#include "core/WipingAllocator.h"
#include "typing/Accessibility.h"
#include "typing/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace tavelle {

// Some applications carry out a Backspace late: they queue it as a command of their own, and
// characters that follow within a few milliseconds overtake it (Writer). Where the focused
// field can be read, the characters after Tavelle's Backspaces are typed only once the field
// shows those Backspaces carried out. Both waits are bounded; a false answer means "not
// known", and the caller falls back to a fixed pause.
class BackspaceLanding {
public:
    using Pause = std::function<void(std::chrono::microseconds)>;

    // How many characters before the deleted ones must match too: an application that lags
    // behind the keys before the Backspaces shows a shorter text that could end the same way.
    static constexpr int64_t context = 8;

    BackspaceLanding(Accessibility& accessibility, Clock& clock, Pause pause = {});

    // Before `count` Backspaces: waits until the text before the caret ends with `typed` (the
    // application has carried out the keys before them) and notes the caret. False when the
    // field cannot be read, or its text stays different (the application changed it itself).
    bool begin(int32_t pid, std::string_view typed, int count, std::chrono::milliseconds limit);
    // After the Backspaces were posted: waits until the caret stands before the deleted
    // characters. False when it does not get there within `limit`.
    bool await(std::chrono::milliseconds limit);

    // Between two reads: the application is left to work.
    static constexpr std::chrono::microseconds betweenReads{500};
    // A text that has not changed for this long while it differs will not catch up.
    static constexpr std::chrono::milliseconds settled{50};

private:
    std::chrono::microseconds left(std::chrono::steady_clock::time_point deadline);

    Accessibility& accessibility_;
    Clock& clock_;
    Pause pause_;
    std::unique_ptr<AccessibleElement> element_;
    int64_t caret_ = 0;
    int64_t deleted_ = 0; // code points the Backspaces take
};

} // namespace tavelle
