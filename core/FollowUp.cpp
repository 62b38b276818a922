/*
 * Remembers one replacement as the text the user meant and the text that was put in its place, and
 * hands back the reverse edit once.
 */
#include "core/FollowUp.h"

#include "core/Unicode.h"

namespace tavelle {

void FollowUp::edited(std::string_view deleted, std::string_view quote, std::string_view inserted) {
    std::string typed(deleted);
    typed += quote;
    last_ = Edit{unicode::sanitized(typed), unicode::sanitized(inserted)};
}

std::optional<FollowUp::Rewrite> FollowUp::backspace() {
    if (!last_)
        return std::nullopt;
    // Counts user-perceived characters, not bytes: after “ replaced a typed ", this deletes 1,
    // although “ takes three bytes, and inserts ".
    Rewrite rewrite{static_cast<int>(unicode::graphemeCount(last_->inserted)),
                    std::move(last_->typed)};
    last_.reset();
    return rewrite;
}

} // namespace tavelle
