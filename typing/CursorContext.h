#pragma once

#include "core/WipingAllocator.h"
#include "typing/FieldFacts.h"

#include <optional>
#include <string>

namespace tavelle {

// What the focused field shows around the cursor.
struct CursorContext {
    WipedString before;                // at most 300 code points before the cursor
    std::optional<std::string> after;  // the first character after the selection
    std::optional<std::string> window; // "<pid>-<window token>": the resolver's memory key
    bool isSecureField = false;
    bool isSearchField = false;
    std::string role;                // role and subrole, those present, joined by a space
    std::optional<FieldFacts> field; // absent in a password field
    std::optional<bool> isTerminal;  // the focused element is a terminal; absent: role unknown
    bool isURLField = false;         // the field takes a web or e-mail address
    bool operator==(const CursorContext&) const = default;
};

} // namespace tavelle
