#pragma once

#include "core/FollowUp.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelle {

// What the key tap asks for every quote key: the quote decider, or a script in tests.
class EditDecider {
public:
    virtual ~EditDecider() = default;
    // The edit to carry out instead of the key, or nullopt to let the key through.
    // quote is "\"" or "'"; typed is the key tap's buffer.
    virtual std::optional<FollowUp::Rewrite> decide(std::string_view quote, std::string_view typed,
                                                    int32_t pid) = 0;
    // Whether the debug log is on now (read at the moment of logging).
    virtual bool keepsDebugLog() const = 0;
};

} // namespace tavelle
