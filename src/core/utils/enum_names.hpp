#pragma once

// Enumerations stored by member name. An enumeration takes part by
// specialising `EnumNames<E>` with
//   static constexpr std::string_view typeName;       // "ChordNotation"
//   static constexpr std::array<std::string_view, N> names;  // in member order
// and, when a stored text may be read tolerantly, `static constexpr E fallback`.
// The member order of `names` must match the enum's declaration order.

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/logging/app_logger.hpp"

namespace bramet {

template <typename E>
struct EnumNames;  // specialised per enumeration

// The stored member name.
template <typename E>
constexpr std::string_view enumName(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The member of exactly that name (case-sensitive), or none. This is the
// strict reading; callers that must not fail on one bad row use
// enumFromStorage instead.
template <typename E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The text form of a member: the enumeration's name, ".", the member's name
// ("PreferredAccidentals.auto").
template <typename E>
std::string enumText(E value) {
    std::string out(EnumNames<E>::typeName);
    out += '.';
    out += enumName(value);
    return out;
}

template <typename E>
concept EnumWithFallback = requires {
    { EnumNames<E>::fallback } -> std::convertible_to<E>;
};

// The tolerant storage reading of an enumeration column: none stays none; a
// text that names no member reads as the enumeration's fallback member and
// logs a warning, so one bad row never fails a whole read.
template <EnumWithFallback E>
std::optional<E> enumFromStorage(std::optional<std::string_view> stored) {
    if (!stored) return std::nullopt;
    if (auto member = enumFromName<E>(*stored)) return member;
    std::string message = "Unknown stored ";
    message += EnumNames<E>::typeName;
    message += " \"";
    message += *stored;
    message += "\", read as ";
    message += enumName<E>(EnumNames<E>::fallback);
    AppLogger::warning(message, "Storage");
    return EnumNames<E>::fallback;
}

}  // namespace bramet
