#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tavelle {

// A value or the reason there is none; for readers of outside data, which never throw.
template <class T> class Expected {
public:
    Expected(T value) : state_(std::move(value)) {}
    static Expected failure(std::string reason) { return Expected(Error{std::move(reason)}); }

    explicit operator bool() const { return std::holds_alternative<T>(state_); }
    bool hasValue() const { return std::holds_alternative<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<Error>(state_).reason; }

private:
    struct Error {
        std::string reason;
    };
    explicit Expected(Error error) : state_(std::move(error)) {}
    std::variant<T, Error> state_;
};

} // namespace tavelle
