#pragma once

// The message of a captured error, for logs and error answers.

#include <exception>
#include <string>

namespace bramet {

inline std::string errorText(const std::exception_ptr& error) {
    if (!error) return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace bramet
