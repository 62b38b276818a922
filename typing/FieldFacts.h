#pragma once

#include <cstdint>
#include <optional>

namespace tavelle {

// Facts about the focused field, for the decision report. Positions are code points.
struct FieldFacts {
    std::optional<int64_t> characters; // the field's length, when it reports one
    int64_t cursor = 0;                // start of the selection
    bool hasPlaceholder = false;       // a non-empty placeholder is declared
    bool operator==(const FieldFacts&) const = default;
};

} // namespace tavelle
