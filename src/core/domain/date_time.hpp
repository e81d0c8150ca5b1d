#pragma once

// A point in time that remembers whether it is meant as UTC or as the
// device's local time. The flag matters for storage (UTC texts end in "Z",
// local ones carry their offset) and for equality: the same instant once in
// UTC and once local are two different values. Any thread (plain value).

#include <chrono>
#include <cstdint>
#include <functional>

namespace bramet {

class DateTime {
public:
    using Microseconds = std::chrono::sys_time<std::chrono::microseconds>;

    constexpr DateTime() = default;

    static constexpr DateTime utc(Microseconds instant) { return DateTime(instant, true); }
    static constexpr DateTime local(Microseconds instant) { return DateTime(instant, false); }
    static constexpr DateTime fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc = false) {
        return DateTime(Microseconds(std::chrono::microseconds(ms * 1000)), isUtc);
    }
    static DateTime nowUtc();
    static DateTime nowLocal();

    constexpr Microseconds instant() const { return _instant; }
    constexpr bool isUtc() const { return _isUtc; }
    constexpr std::int64_t microsecondsSinceEpoch() const { return _instant.time_since_epoch().count(); }
    // Floors towards the past, so instants before 1970 keep their calendar second.
    constexpr std::int64_t millisecondsSinceEpoch() const {
        auto us = microsecondsSinceEpoch();
        return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    }

    constexpr DateTime toUtc() const { return DateTime(_instant, true); }
    constexpr DateTime toLocal() const { return DateTime(_instant, false); }

    constexpr bool isSameInstant(const DateTime& other) const { return _instant == other._instant; }
    constexpr bool operator==(const DateTime&) const = default;

private:
    constexpr DateTime(Microseconds instant, bool isUtc) : _instant(instant), _isUtc(isUtc) {}

    Microseconds _instant{};
    bool _isUtc = true;
};

}  // namespace bramet

template <>
struct std::hash<bramet::DateTime> {
    std::size_t operator()(const bramet::DateTime& t) const noexcept {
        return std::hash<std::int64_t>{}(t.microsecondsSinceEpoch()) * 31 + (t.isUtc() ? 1 : 0);
    }
};
