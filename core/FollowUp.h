#pragma once

#include "core/WipingAllocator.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavelle {

// The last replacement the key tap made, so that a Backspace right after it takes it back.
class FollowUp {
public:
    struct Rewrite {
        int deleteCount = 0; // characters before the cursor to delete
        std::string insert;  // text to type after deleting
        bool operator==(const Rewrite&) const = default;
    };

    void edited(std::string_view deleted, std::string_view quote, std::string_view inserted);
    // At most once per edit.
    std::optional<Rewrite> backspace();
    void reset() { last_.reset(); }
    bool isPending() const { return last_.has_value(); }

private:
    struct Edit { // typed text: wiped when it goes
        WipedString typed;
        WipedString inserted;
    };
    std::optional<Edit> last_;
};

} // namespace tavelle
