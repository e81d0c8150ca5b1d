/*
 * Looks up one typed value in a call's JSON arguments, giving nullopt alike for arguments that are
 * no object, a missing key or a wrong type, so the caller picks a default or replies with
 * missingArgument().
 */
#pragma once

// Reading call arguments: a missing or mistyped argument is an error reply,
// never an exception leaking out of a GLib callback.

#include "engine/method_call.hpp"

#include <optional>
#include <string>

namespace bramet::plugins {

inline std::optional<std::string> stringArgument(const engine::MethodCall& call, const char* name) {
    if (!call.arguments.is_object()) return std::nullopt;
    auto it = call.arguments.find(name);
    if (it == call.arguments.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Integers count as numbers too: 3 is returned as 3.0.
inline std::optional<double> numberArgument(const engine::MethodCall& call, const char* name) {
    if (!call.arguments.is_object()) return std::nullopt;
    auto it = call.arguments.find(name);
    if (it == call.arguments.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Takes a number only if JSON holds it as an integer: 3 is accepted, while 3.0 is a float and
// gives nullopt.
inline std::optional<long long> integerArgument(const engine::MethodCall& call, const char* name) {
    if (!call.arguments.is_object()) return std::nullopt;
    auto it = call.arguments.find(name);
    if (it == call.arguments.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

inline engine::MethodResponse missingArgument(const char* name) {
    return engine::MethodResponse::error("bad_arguments", std::string("missing or invalid argument: ") + name);
}

}  // namespace bramet::plugins
