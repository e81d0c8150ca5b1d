/*
 * Converts DateTime values to the text stored in SQL and back, at microsecond precision. Writing
 * splits the epoch microseconds into calendar fields, by own arithmetic for UTC values and through
 * localtime_r for local ones, then adds "Z" or an offset such as " +02:00". Reading goes the other
 * way: an offset at the end is split off, the rest is parsed as wall-clock fields, and the offset
 * is subtracted to get the instant. Both directions must agree on the year form and on the
 * suffixes, so a change to one needs the matching change in the other.
 */
#include "core/data/database/date_time_codec.hpp"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace bramet {

namespace {

using namespace std::chrono;

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Rounds toward negative infinity where plain division rounds toward zero, so the remainder is not
// negative for a positive divisor. For a = -1 and b = 1000000, a / b is 0 and the correction makes
// it -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Civil {
    int year, month, day, hour, minute, second;
    std::int64_t micros;  // 0..999999
};

// Years outside 0..9999 take a sign and six digits, 12024 as "+012024" and -5 as "-000005";
// parseWallMicros relies on that fixed width.
std::string formatYear(int year) {
    if (year >= 0 && year <= 9999) return fmt::format("{:04d}", year);
    return fmt::format("{:+07d}", year);
}

std::string formatCivil(const Civil& c) {
    std::string out = fmt::format("{}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}", formatYear(c.year), c.month, c.day,
                                  c.hour, c.minute, c.second, c.micros / 1000);
    // Microseconds appear only when they are not zero: 123000 ends in ".123", 123456 in ".123456".
    if (c.micros % 1000 != 0) out += fmt::format("{:03d}", c.micros % 1000);
    return out;
}

// Flooring at both steps keeps times before 1970 right: -1 gives second -1, day -1 and second of
// day 86399, thus 1969-12-31T23:59:59.999999.
Civil civilOfUtc(std::int64_t micros) {
    std::int64_t secs = floorDiv(micros, kMicrosPerSecond);
    std::int64_t days = floorDiv(secs, 86400);
    std::int64_t secOfDay = secs - days * 86400;
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    return Civil{int(ymd.year()),         int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                 int(secOfDay / 3600),    int(secOfDay / 60 % 60),    int(secOfDay % 60),
                 micros - secs * kMicrosPerSecond};
}

std::string formatOffsetDuration(long offsetSeconds) {
    const char* sign = offsetSeconds < 0 ? "-" : "";
    long a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    return fmt::format("{}{}:{:02d}:{:02d}.000000", sign, a / 3600, a / 60 % 60, a % 60);
}

// Reads exactly `n` digits; `out` is left untouched on failure. The length test comes first, so
// callers may pass a position past the end.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD" with an optional "THH:MM[:SS[.fraction]]" (or a blank for "T"),
// as wall-clock fields; nothing may follow.
std::optional<std::int64_t> parseWallMicros(std::string_view s) {
    std::size_t i = 0;
    int sign = 1;
    int year = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        sign = s[0] == '-' ? -1 : 1;
        if (!digits(s, 1, 6, year)) return std::nullopt;
        i = 7;
    } else {
        if (!digits(s, 0, 4, year)) return std::nullopt;
        i = 4;
    }
    year *= sign;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t micros = 0;
    if (i >= s.size() || s[i] != '-' || !digits(s, i + 1, 2, month)) return std::nullopt;
    i += 3;
    if (i >= s.size() || s[i] != '-' || !digits(s, i + 1, 2, day)) return std::nullopt;
    i += 3;
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != ' ') return std::nullopt;
        if (!digits(s, i + 1, 2, hour)) return std::nullopt;
        i += 3;
        if (i >= s.size() || s[i] != ':' || !digits(s, i + 1, 2, minute)) return std::nullopt;
        i += 3;
        if (i < s.size()) {
            if (s[i] != ':' || !digits(s, i + 1, 2, second)) return std::nullopt;
            i += 3;
            if (i < s.size()) {
                if (s[i] != '.' && s[i] != ',') return std::nullopt;
                ++i;
                std::size_t start = i;
                // The weight of the next digit: ".5" adds 5 * 100000 = 500000. After six digits it
                // reaches 0, so further digits are still consumed but add nothing.
                std::int64_t scale = 100000;
                while (i < s.size() && isDigit(s[i])) {
                    // Digits past microseconds are dropped, not rounded.
                    micros += (s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
                // Refuses a separator without digits and any text after the fraction.
                if (i == start || i != s.size()) return std::nullopt;
            }
        }
    }
    year_month_day ymd{std::chrono::year{year}, std::chrono::month{unsigned(month)}, std::chrono::day{unsigned(day)}};
    // Must precede the conversion to days, which needs a real date; 30 February and second 60 are
    // refused here.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    std::int64_t days = sys_days{ymd}.time_since_epoch().count();
    return ((days * 86400 + hour * 3600 + minute * 60 + second) * kMicrosPerSecond) + micros;
}

// The offset suffix " ?([-+])(\d\d)(?::?(\d\d))?$": where it starts and its
// value in seconds east of UTC.
struct OffsetMatch {
    // Includes the blank before the sign, if there is one, so the text ahead of it parses without
    // a trailing space.
    std::size_t start;
    long seconds;
};

std::optional<OffsetMatch> findOffset(std::string_view s) {
    // Tried from the longest form to the shortest; the leftmost start wins in
    // the pattern, and only one of these can end the text.
    auto at = [&](std::size_t signPos, std::size_t len) -> std::optional<OffsetMatch> {
        char sign = s[signPos];
        if (sign != '+' && sign != '-') return std::nullopt;
        int hh = 0, mm = 0;
        if (!digits(s, signPos + 1, 2, hh)) return std::nullopt;
        if (len == 6) {
            if (s[signPos + 3] != ':' || !digits(s, signPos + 4, 2, mm)) return std::nullopt;
        } else if (len == 5) {
            if (!digits(s, signPos + 3, 2, mm)) return std::nullopt;
        }
        std::size_t start = signPos > 0 && s[signPos - 1] == ' ' ? signPos - 1 : signPos;
        // "-05:30" gives -(18000 + 1800) = -19800; the three-character form leaves the minutes at
        // 0.
        long seconds = (hh * 3600L + mm * 60L) * (sign == '-' ? -1 : 1);
        return OffsetMatch{start, seconds};
    };
    for (std::size_t len : {6, 5, 3}) {
        // Also keeps the unsigned subtraction below from wrapping on short texts.
        if (s.size() < len) continue;
        if (auto m = at(s.size() - len, len)) return m;
    }
    return std::nullopt;
}

}  // namespace

std::string dateTimeToSql(const DateTime& value) {
    std::int64_t micros = value.microsecondsSinceEpoch();
    if (value.isUtc()) return formatCivil(civilOfUtc(micros)) + "Z";

    std::time_t secs = static_cast<std::time_t>(floorDiv(micros, kMicrosPerSecond));
    std::tm local{};
    if (!localtime_r(&secs, &local)) throw std::invalid_argument("Cannot be mapped to SQL: time out of range");
    long offset = local.tm_gmtoff;
    // The suffix holds only hours and minutes, so an offset with odd seconds would shift the
    // instant when read back; it is refused instead.
    if (offset % 60 != 0) {
        throw std::invalid_argument("Cannot be mapped to SQL: Invalid UTC offset " + formatOffsetDuration(offset));
    }
    Civil c{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            micros - static_cast<std::int64_t>(secs) * kMicrosPerSecond};
    // The sign is written apart from the magnitude because -1800 has zero whole hours and would
    // otherwise lose its minus; it comes out as "-00:30".
    long a = offset < 0 ? -offset : offset;
    return fmt::format("{} {}{:02d}:{:02d}", formatCivil(c), offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
}

std::optional<DateTime> tryDateTimeFromSql(std::string_view text) {
    if (auto offset = findOffset(text)) {
        std::string_view body = text.substr(0, offset->start);
        // A bare date such as "2024-03-05" ends in what looks like an offset
        // ("-05"); only a text with a time part carries a real one.
        if (body.size() > 10) {
            auto wall = parseWallMicros(body);
            if (!wall) return std::nullopt;
            // Wall time minus offset is the instant: 10:00 at +02:00 is 08:00 UTC. The offset
            // itself is not kept in the result.
            return DateTime::local(DateTime::Microseconds(microseconds(*wall - offset->seconds * kMicrosPerSecond)));
        }
    }
    std::string_view body = text;
    // The "Z" is optional: a text with no suffix, a bare date included, is read as UTC too.
    if (!body.empty() && body.back() == 'Z') body.remove_suffix(1);
    auto wall = parseWallMicros(body);
    if (!wall) return std::nullopt;
    return DateTime::utc(DateTime::Microseconds(microseconds(*wall)));
}

DateTime dateTimeFromSql(std::string_view text) {
    if (auto value = tryDateTimeFromSql(text)) return *value;
    throw DateTimeFormatError(fmt::format("Invalid date format: {}", text));
}

}  // namespace bramet
