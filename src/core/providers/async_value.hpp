#pragma once

// The value of an asynchronous holder: loading, loaded data, or an error.
// Loading and error keep the previous data, if there was any, so screens can
// go on showing it (a reload or a failed refresh must not blank them).
// Plain value; any thread.

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "core/utils/error_text.hpp"

namespace bramet {

template <typename T>
class AsyncValue {
public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return AsyncValue(State::loading, std::move(previous), {});
    }
    static AsyncValue data(T value) { return AsyncValue(State::data, std::move(value), {}); }
    static AsyncValue error(std::string message, std::optional<T> previous = std::nullopt) {
        return AsyncValue(State::error, std::move(previous), std::move(message));
    }
    // An error that keeps what was raised, so a screen can say it by its kind
    // (errorSentence) while the log takes its text.
    static AsyncValue failure(std::exception_ptr cause, std::optional<T> previous = std::nullopt) {
        AsyncValue value(State::error, std::move(previous), errorText(cause));
        value._cause = std::move(cause);
        return value;
    }
    // The error of another holder's value (message and cause), passed on.
    template <typename U>
    static AsyncValue errorOf(const AsyncValue<U>& other, std::optional<T> previous = std::nullopt) {
        AsyncValue value(State::error, std::move(previous), other.errorMessage());
        value._cause = other.errorCause();
        return value;
    }

    bool isLoading() const { return _state == State::loading; }
    bool hasError() const { return _state == State::error; }
    bool hasData() const { return _state == State::data; }

    // The data, or the previous data while loading or after an error.
    const std::optional<T>& value() const { return _value; }
    // The error's text; empty unless hasError().
    const std::string& errorMessage() const { return _error; }
    // What was raised, when the error came from one (see failure); else null.
    const std::exception_ptr& errorCause() const { return _cause; }

    friend bool operator==(const AsyncValue&, const AsyncValue&) = default;

private:
    enum class State { loading, data, error };

    AsyncValue(State state, std::optional<T> value, std::string error)
        : _state(state), _value(std::move(value)), _error(std::move(error)) {}

    State _state = State::loading;
    std::optional<T> _value;
    std::string _error;
    std::exception_ptr _cause;
};

}  // namespace bramet
