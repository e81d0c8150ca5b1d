#pragma once

// The result of work done on a database worker: a value or the error it
// raised. Delivered on the main loop.

#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/utils/error_text.hpp"

namespace bramet {

template <typename R>
class Outcome {
public:
    Outcome(R value) : _state(std::move(value)) {}
    Outcome(std::exception_ptr error) : _state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<R>(_state); }
    // The value; rethrows the error when there is none.
    const R& value() const {
        if (!ok()) std::rethrow_exception(std::get<std::exception_ptr>(_state));
        return std::get<R>(_state);
    }
    R& value() {
        if (!ok()) std::rethrow_exception(std::get<std::exception_ptr>(_state));
        return std::get<R>(_state);
    }
    std::exception_ptr error() const { return ok() ? nullptr : std::get<std::exception_ptr>(_state); }
    std::string errorMessage() const { return ok() ? std::string() : errorText(error()); }

private:
    std::variant<R, std::exception_ptr> _state;
};

// The value an Outcome holds for work that returns T; work without one gives
// std::monostate.
template <typename T>
using OutcomeValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Runs fn() and gives its value or the error it raised. A set `failure` (the
// work could not start, e.g. the connection never opened) is the outcome
// instead, and fn does not run.
template <typename F>
Outcome<OutcomeValue<std::invoke_result_t<F&>>> outcomeOf(const std::exception_ptr& failure, F&& fn) {
    using R = OutcomeValue<std::invoke_result_t<F&>>;
    if (failure) return Outcome<R>(failure);
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            fn();
            return Outcome<R>(std::monostate{});
        } else {
            return Outcome<R>(fn());
        }
    } catch (...) {
        return Outcome<R>(std::current_exception());
    }
}

}  // namespace bramet
