#include "core/FollowUp.h"

#include "core/Unicode.h"

namespace tavelle {

void FollowUp::edited(std::string_view deleted, std::string_view quote, std::string_view inserted) {
    WipedString typed(deleted);
    typed += quote;
    last_.emplace();
    unicode::appendSanitized(typed, last_->typed);
    unicode::appendSanitized(inserted, last_->inserted);
    wipeString(typed);
}

std::optional<FollowUp::Rewrite> FollowUp::backspace() {
    if (!last_)
        return std::nullopt;
    Rewrite rewrite{static_cast<int>(unicode::graphemeCount(last_->inserted)),
                    std::string(last_->typed)};
    last_.reset();
    return rewrite;
}

} // namespace tavelle
