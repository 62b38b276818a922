/*
 * Decides whether the field's text or the typed text is used, by comparing their endings. When one
 * of them is missing, choose takes the other. With both present, the field wins only if it ends as
 * the typed text does, which the same backward match as in commonEndingLength finds out.
 */
#include "core/TextChoice.h"

#include "core/Unicode.h"

namespace tavelle {

namespace {

// Matching characters from the end, stopping after `limit`.
size_t matchingEnd(const SegmentedText& a, const SegmentedText& b, size_t limit) {
    size_t count = 0;
    while (count < limit && count < a.size() && count < b.size()) {
        const std::string_view ca = a.character(a.size() - 1 - count);
        const std::string_view cb = b.character(b.size() - 1 - count);
        if (!unicode::canonicallyEqual(ca, cb))
            break;
        ++count;
    }
    return count;
}

} // namespace

TextChoice::Result TextChoice::choose(const std::optional<std::string_view>& accessibility,
                                      std::string_view typed) {
    if (!accessibility)
        return {WipedString(typed), TextSource::typed};
    if (typed.empty())
        return {WipedString(*accessibility), TextSource::accessibility};
    const SegmentedText field(*accessibility);
    const SegmentedText typedText(typed);
    // Short typed text lowers the bar: 3 typed characters need 3 matches, 40 need 12. A field with
    // fewer characters than needed can't agree, so the typed text is used.
    const size_t needed = std::min(agreement, typedText.size());
    if (matchingEnd(field, typedText, needed) == needed)
        return {WipedString(field.utf8()), TextSource::accessibility};
    return {WipedString(typedText.utf8()), TextSource::typedOverAccessibility};
}

size_t TextChoice::commonEndingLength(std::string_view a, std::string_view b) {
    const SegmentedText first(a), second(b);
    return matchingEnd(first, second, SIZE_MAX);
}

} // namespace tavelle
