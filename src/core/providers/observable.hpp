#pragma once

// The app-wide state holder: one immutable value, replaced whole, with a
// signal that fires only on a real change. Main thread only: signals belong
// to the main loop, so workers post back before calling set().
//
// A value held as std::shared_ptr<const X> compares by pointer: a new object
// always counts as a change, the same object never does (comparing deep trees
// on every set would cost more than the redraw it saves).

#include <memory>
#include <type_traits>
#include <utility>

#include <sigc++/signal.h>

namespace bramet {

namespace detail {
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <typename T>
class Observable {
public:
    using Signal = sigc::signal<void(const T&)>;

    Observable()
        requires std::is_default_constructible_v<T>
    = default;
    explicit Observable(T initial) : _value(std::move(initial)) {}

    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const { return _value; }

    // Replaces the value; emits once the new value is in place, and only when
    // it differs from the old one. Returns whether it changed.
    bool set(T next) {
        if (same(next, _value)) return false;
        _value = std::move(next);
        _changed.emit(_value);
        return true;
    }

    // Connect here; only the holder emits.
    Signal& signalChanged() { return _changed; }

private:
    static bool same(const T& a, const T& b) {
        if constexpr (detail::IsSharedPtr<T>::value) {
            return a.get() == b.get();
        } else {
            return a == b;
        }
    }

    T _value{};
    Signal _changed;
};

}  // namespace bramet
