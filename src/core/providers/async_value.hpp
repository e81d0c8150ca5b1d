#pragma once

// The value of an asynchronous holder: loading, loaded data, or an error.
// Loading and error keep the previous data, if there was any, so screens can
// go on showing it (a reload or a failed refresh must not blank them).
// Plain value; any thread.

#include <optional>
#include <string>
#include <utility>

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

    bool isLoading() const { return _state == State::loading; }
    bool hasError() const { return _state == State::error; }
    bool hasData() const { return _state == State::data; }

    // The data, or the previous data while loading or after an error.
    const std::optional<T>& value() const { return _value; }
    // The error's text; empty unless hasError().
    const std::string& errorMessage() const { return _error; }

    friend bool operator==(const AsyncValue&, const AsyncValue&) = default;

private:
    enum class State { loading, data, error };

    AsyncValue(State state, std::optional<T> value, std::string error)
        : _state(state), _value(std::move(value)), _error(std::move(error)) {}

    State _state = State::loading;
    std::optional<T> _value;
    std::string _error;
};

}  // namespace bramet
