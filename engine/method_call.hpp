#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>

namespace bramet::engine {

// A call from the app to a plugin channel: a method name and JSON arguments.
struct MethodCall {
    std::string method;
    nlohmann::json arguments;
};

// The one answer to a MethodCall.
struct MethodResponse {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::success;
    nlohmann::json value;      // the result on success, details on error
    std::string errorCode;
    std::string errorMessage;

    static MethodResponse success(nlohmann::json value = nullptr) {
        return {Kind::success, std::move(value), {}, {}};
    }
    static MethodResponse error(std::string code, std::string message, nlohmann::json details = nullptr) {
        return {Kind::error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResponse notImplemented() { return {Kind::notImplemented, nullptr, {}, {}}; }

    bool isSuccess() const { return kind == Kind::success; }
};

// Called exactly once per call, on the main thread; possibly before
// invokeMethod returns.
using MethodReply = std::function<void(MethodResponse)>;
using MethodHandler = std::function<void(const MethodCall&, MethodReply)>;

}  // namespace bramet::engine
