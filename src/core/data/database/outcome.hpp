#pragma once

// The result of work done on a database worker: a value or the error it
// raised. Delivered on the main loop.

#include <exception>
#include <string>
#include <utility>
#include <variant>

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
    std::string errorMessage() const {
        if (ok()) return {};
        try {
            std::rethrow_exception(error());
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    }

private:
    std::variant<R, std::exception_ptr> _state;
};

}  // namespace bramet
