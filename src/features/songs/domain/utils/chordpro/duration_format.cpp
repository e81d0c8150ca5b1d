/*
 * Reads and writes song lengths. Parsing trims the text, splits it at colons and lets the number
 * of parts decide their units, then checks the total against one range; formatting goes the other
 * way and applies no upper limit.
 */
#include "features/songs/domain/utils/chordpro/duration_format.hpp"

#include <charconv>

#include "core/text/text.hpp"

namespace bramet {

namespace {

constexpr int kMaxSeconds = 24 * 60 * 60;

bool allAsciiDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// `^\d{1,6}$`
std::optional<int> durationDigits(std::string_view s) {
    // Six digits at most always fit an int, so the conversion below cannot overflow and its result
    // needs no check.
    if (s.empty() || s.size() > 6 || !allAsciiDigits(s)) return std::nullopt;
    int value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value;
}

// `^\d{2}$` and below 60.
std::optional<int> twoDigitsBelow60(std::string_view s) {
    if (s.size() != 2 || !allAsciiDigits(s)) return std::nullopt;
    const int value = (s[0] - '0') * 10 + (s[1] - '0');
    if (value >= 60) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> parseDuration(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string trimmed = text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    const auto parts = text::split(trimmed, ":");

    long long seconds = 0;
    if (parts.size() == 1) {
        const auto s = durationDigits(parts[0]);
        if (!s) return std::nullopt;
        seconds = *s;
    } else if (parts.size() == 2) {
        const auto m = durationDigits(parts[0]);
        const auto s = twoDigitsBelow60(parts[1]);
        if (!m || !s) return std::nullopt;
        // The leading part may exceed 59: "90:00" is 5400 seconds.
        seconds = *m * 60LL + *s;
    } else if (parts.size() == 3) {
        const auto h = durationDigits(parts[0]);
        const auto m = twoDigitsBelow60(parts[1]);
        const auto s = twoDigitsBelow60(parts[2]);
        if (!h || !m || !s) return std::nullopt;
        // Summed as long long because 999999 hours would overflow a 32-bit int before the range
        // check.
        seconds = *h * 3600LL + *m * 60LL + *s;
    } else {
        return std::nullopt;
    }
    // Checked on the total: "0:00" gives none, "24:00:00" is just allowed and "24:00:01" is not.
    if (seconds < 1 || seconds > kMaxSeconds) return std::nullopt;
    return static_cast<int>(seconds);
}

// 3723 gives 1 hour, 62 % 60 = 2 minutes and 3 seconds, so "1:02:03"; 245 gives "4:05".
std::string formatDuration(long long seconds) {
    if (seconds < 0) seconds = 0;
    const long long hours = seconds / 3600;
    const long long minutes = seconds / 60 % 60;
    const long long secs = seconds % 60;
    auto twoDigits = [](long long v) {
        std::string s = std::to_string(v);
        return s.size() < 2 ? "0" + s : s;
    };
    if (hours == 0) return std::to_string(minutes) + ":" + twoDigits(secs);
    return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(secs);
}

}  // namespace bramet
