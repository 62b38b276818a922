#pragma once

#include "core/FollowUp.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelle {

// What the key tap asks for every quote key: the quote decider, or a script in tests.
class EditDecider {
public:
    // The answer for one quote key: an edit to carry out instead of the key, or none to let
    // the key through; a password field is told apart from "leave the quote alone", since
    // the tap must then keep nothing of what is typed there.
    struct Answer {
        std::optional<FollowUp::Rewrite> edit;
        bool isSecureField = false;

        Answer() = default;
        Answer(std::nullopt_t) {}
        Answer(FollowUp::Rewrite rewrite) : edit(std::move(rewrite)) {}
        Answer(std::optional<FollowUp::Rewrite> rewrite) : edit(std::move(rewrite)) {}
        static Answer secureField() {
            Answer answer;
            answer.isSecureField = true;
            return answer;
        }
        bool operator==(const Answer&) const = default;
    };

    virtual ~EditDecider() = default;
    // quote is "\"" or "'"; typed is the key tap's buffer.
    virtual Answer decide(std::string_view quote, std::string_view typed, int32_t pid) = 0;
    // The typing run ended (a click, the focus moved, another application): nothing of what
    // was typed is kept past it.
    virtual void forgetTyped() {}
    // Whether the debug log is on now (read at the moment of logging).
    virtual bool keepsDebugLog() const = 0;
};

} // namespace tavelle
