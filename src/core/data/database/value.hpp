#pragma once

// One optional column value of a companion: absent (the column is left out of
// the statement) or present. For a nullable column `T` is std::optional<U>,
// so present-with-null (writes NULL) and absent are different states.

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace bramet {

template <typename T>
class Value {
public:
    Value() = default;

    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Value> && std::constructible_from<T, U &&>)
    Value(U&& value) : _value(std::in_place, std::forward<U>(value)) {}

    static Value absent() { return Value(); }

    bool present() const { return _value.has_value(); }
    const T& value() const { return *_value; }

    bool operator==(const Value&) const = default;

private:
    std::optional<T> _value;
};

}  // namespace bramet
