#pragma once

// The copy-with idiom of every record in Bramet.
//
// A record's copy-with takes a `Changes` struct whose members are `Given<T>`,
// filled with designated initializers:
//
//     auto moved = score.copyWith({.artist = std::nullopt, .bpm = 120});
//
// - A member left out is "not given": the old value is kept.
// - `Given<std::optional<T>>` for an optional field: `std::nullopt` is
//   "given as none" and clears the field; a value replaces it.
// - `Given<T>` for a field that may not be absent: a value replaces it. Giving
//   none (`std::nullopt`, or an empty `std::optional<T>`) counts as not given,
//   so a caller can pass a maybe-value straight through without a branch.
// - `unset` spells "not given" explicitly where a value must be written.
// - Beware `= {}`: like leaving the member out, it is "not given". To give an
//   empty list write its type (`.tagIds = std::vector<std::string>{}`).
//
// Apply a member with `changes.field.apply(old)`. Any thread (plain values).

#include <optional>
#include <type_traits>
#include <utility>

namespace bramet {

struct Unset {
    explicit constexpr Unset() = default;
};
inline constexpr Unset unset{};

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <typename T>
class Given {
public:
    constexpr Given() = default;
    constexpr Given(Unset) {}

    // A plain value (or, for an optional field, a value or none): given.
    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Given> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Unset> &&
                 !(!detail::IsOptional<T>::value && std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>) &&
                 !(!detail::IsOptional<T>::value && detail::IsOptional<std::remove_cvref_t<U>>::value) &&
                 std::is_constructible_v<T, U &&>)
    constexpr Given(U&& value) : _value(std::in_place, std::forward<U>(value)) {}

    // None for a field that may not be absent: same as not given.
    constexpr Given(std::nullopt_t)
        requires(!detail::IsOptional<T>::value)
    {}

    // A maybe-value for a field that may not be absent: given only when present.
    template <typename U>
        requires(!detail::IsOptional<T>::value && std::is_constructible_v<T, const U&>)
    constexpr Given(const std::optional<U>& maybe) {
        if (maybe) _value.emplace(*maybe);
    }
    template <typename U>
        requires(!detail::IsOptional<T>::value && std::is_constructible_v<T, U &&>)
    constexpr Given(std::optional<U>&& maybe) {
        if (maybe) _value.emplace(std::move(*maybe));
    }

    constexpr bool isGiven() const { return _value.has_value(); }

    // The given value; only valid when isGiven().
    constexpr const T& value() const { return *_value; }

    // The given value, or `old` when not given.
    constexpr T apply(const T& old) const { return _value ? *_value : old; }

    friend constexpr bool operator==(const Given&, const Given&) = default;

private:
    std::optional<T> _value;
};

}  // namespace bramet
