#pragma once

#include "app/state/AppRules.h"
#include "core/RawValues.h"

#include <QString>
#include <optional>
#include <string_view>
#include <variant>

namespace tavelle {

// The file that carries rules from one installation to another: a JSON object of desktop
// id to rule, at most 128 KiB and 500 rules. Reading returns every rule or a problem.
class RulesFile {
public:
    enum class Problem { notAFile, tooLarge, notRules, tooManyRules, invalidAppID };

    static constexpr qint64 maximumBytes = 131'072;
    static constexpr size_t maximumRules = 500;
    static constexpr size_t maximumAppIDBytes = 255;

    class Result {
    public:
        Result(AppRules rules) : value_(std::move(rules)) {}
        Result(Problem problem) : value_(problem) {}
        bool hasRules() const { return std::holds_alternative<AppRules>(value_); }
        const AppRules& rules() const { return std::get<AppRules>(value_); }
        std::optional<Problem> problem() const {
            if (auto* p = std::get_if<Problem>(&value_))
                return *p;
            return std::nullopt;
        }
        bool operator==(const Result&) const = default;

    private:
        std::variant<AppRules, Problem> value_;
    };

    // The whole check, from the file system to the content.
    static Result read(const QString& path);
    // The content checks alone.
    static Result decode(std::string_view bytes);

    static QString message(Problem problem);
    // On Linux a desktop-entry id may hold "_" (Snap names its entries snap_app).
    static bool isValidAppID(std::string_view appID);
};

template <> struct RawValueTable<RulesFile::Problem> {
    using P = RulesFile::Problem;
    static constexpr std::array<std::pair<P, std::string_view>, 5> entries{{
        {P::notAFile, "notAFile"},
        {P::tooLarge, "tooLarge"},
        {P::notRules, "notRules"},
        {P::tooManyRules, "tooManyRules"},
        {P::invalidAppID, "invalidAppID"},
    }};
};

} // namespace tavelle
