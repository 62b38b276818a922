#pragma once

#include "core/RawValues.h"
#include "core/WipingAllocator.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavelle {

// Which text a decision uses: the field's, or what the key tap saw typed.
enum class TextSource { accessibility, typed, typedOverAccessibility };

template <> struct RawValueTable<TextSource> {
    static constexpr std::array<std::pair<TextSource, std::string_view>, 3> entries{{
        {TextSource::accessibility, "accessibility"},
        {TextSource::typed, "typed"},
        {TextSource::typedOverAccessibility, "typedOverAccessibility"},
    }};
};

struct TextChoice {
    // How many of the last typed characters the field's text must end with to agree.
    static constexpr size_t agreement = 12;

    struct Result {
        WipedString text; // typed text among it: wiped when it goes
        TextSource source;
        bool operator==(const Result&) const = default;
    };

    static Result choose(const std::optional<std::string_view>& accessibility,
                         std::string_view typed);

    // Characters at the end of both texts that match, by canonical equivalence.
    static size_t commonEndingLength(std::string_view a, std::string_view b);
};

} // namespace tavelle
