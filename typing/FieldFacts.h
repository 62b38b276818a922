#pragma once

#include <cstdint>
#include <optional>

namespace tavelle {

// Facts about the focused field that a decision report carries.
struct FieldFacts {
    std::optional<int64_t> characters; // the field's length, when it reports one
    int64_t cursor = 0;
    bool hasPlaceholder = false;
    bool operator==(const FieldFacts&) const = default;
};

} // namespace tavelle
