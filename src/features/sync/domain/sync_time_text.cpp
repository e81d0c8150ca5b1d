/*
 * Converts between instants, ISO-8601 texts and calendar fields. Instants are split into whole
 * seconds and a fraction by floor division, then into fields by the calendar types of the standard
 * library. Local times go through one offset lookup in the C library: adding the offset turns an
 * instant into wall-clock seconds, and a search over nearby offsets goes the other way. The parser
 * tries several year lengths and hands the rest of the text to a helper that must consume it to
 * the end.
 */
#include "features/sync/domain/sync_time_text.hpp"

#include <chrono>
#include <ctime>


namespace bramet {

namespace {

using namespace std::chrono;

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Rounds down where plain division rounds towards zero. One microsecond before 1970 is second -1
// with fraction 999999, not second 0 with a negative fraction.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01, negative before it. The month must be 1 to 12, but a day past the month's
// end rolls over: 30 February 2024 counts as 1 March. Callers that must refuse such dates check
// for themselves.
std::int64_t daysFromCivil(int y, int m, int d) {
    return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}.time_since_epoch().count();
}

CivilFields civilOfUtcSeconds(std::int64_t secs) {
    const std::int64_t days = floorDiv(secs, 86400);
    // Since the days are rounded down, this stays within 0..86399 before 1970 too: second -1 is
    // day -1 at 86399, or 1969-12-31 23:59:59.
    const std::int64_t secOfDay = secs - days * 86400;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return CivilFields{int(ymd.year()),           int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                       int(secOfDay / 3600),      int(secOfDay / 60 % 60),    int(secOfDay % 60)};
}

// Seconds east of UTC of the local zone at an instant (0 when the C library
// cannot tell, far outside its range).
long offsetAt(std::int64_t secs) {
    const auto t = static_cast<std::time_t>(secs);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

// The local instant of wall-clock seconds counted as if they were UTC.
std::int64_t localSecondsOfWall(std::int64_t wall) {
    // The offset a day before and after the wall time covers both sides of
    // any change; the candidates that read back as the wall time exist, and
    // a repeated time takes the earlier. A skipped time takes the offset
    // from before the change, so it reads back later, as mktime does.
    const std::int64_t candidates[] = {wall - offsetAt(wall - 86400), wall - offsetAt(wall), wall - offsetAt(wall + 86400)};
    std::optional<std::int64_t> best;
    for (std::int64_t t : candidates) {
        // With clocks going back from UTC+2 to UTC+1 at 03:00, a wall time of 02:30 matches both
        // 00:30 and 01:30 UTC, and 00:30 is taken.
        if (t + offsetAt(t) == wall && (!best || t < *best)) best = t;
    }
    // With clocks going forward from UTC+1 to UTC+2 at 02:00, a wall time of 02:30 matches no
    // candidate; the earlier offset gives 01:30 UTC, which reads back as 03:30.
    return best ? *best : candidates[0];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly n digits at i (advancing i).
bool digitsAt(std::string_view s, std::size_t& i, std::size_t n, int& out) {
    // On failure neither i nor out changes, so a caller may go on from the same place.
    if (i + n > s.size()) return false;
    int v = 0;
    for (std::size_t k = i; k < i + n; ++k) {
        if (!isDigit(s[k])) return false;
        v = v * 10 + (s[k] - '0');
    }
    out = v;
    i += n;
    return true;
}

// Callers that ignore the result treat the character as optional.
bool accept(std::string_view s, std::size_t& i, char c) {
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

}  // namespace

std::string isoOf(const DateTime& time) {
    const std::int64_t micros = time.microsecondsSinceEpoch();
    const std::int64_t secs = floorDiv(micros, kMicrosPerSecond);
    const std::int64_t fraction = micros - secs * kMicrosPerSecond;
    const CivilFields c = civilOfUtcSeconds(secs);
    // Written digit by digit: the library reader writes tens of thousands of
    // these per sync run.
    char buffer[40];
    char* at = buffer;
    // Fills the field from its last digit back, padding with zeros. The value must not be
    // negative, and digits beyond the width would be lost. The longest text, with a signed
    // six-digit year and microseconds, has 30 characters and fits the buffer.
    auto put = [&at](std::int64_t value, int width) {
        for (int k = width - 1; k >= 0; --k) {
            at[k] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        at += width;
    };
    if (c.year >= 0 && c.year <= 9999) {
        put(c.year, 4);
    } else {
        *at++ = c.year < 0 ? '-' : '+';
        put(c.year < 0 ? -static_cast<std::int64_t>(c.year) : c.year, 6);
    }
    for (const auto& [separator, value] : {std::pair{'-', c.month}, std::pair{'-', c.day}, std::pair{'T', c.hour},
                                           std::pair{':', c.minute}, std::pair{':', c.second}}) {
        *at++ = separator;
        put(value, 2);
    }
    *at++ = '.';
    put(fraction / 1000, 3);
    // A fraction of 120000 is written as 120, and 120345 as 120345; the first three digits are
    // already out, so only the remainder is added.
    if (fraction % 1000 != 0) put(fraction % 1000, 3);
    *at++ = 'Z';
    return std::string(buffer, at);
}

std::optional<std::string> isoOf(const std::optional<DateTime>& time) {
    if (!time) return std::nullopt;
    return isoOf(*time);
}

namespace {

std::optional<DateTime> parseAfterYear(std::string_view s, std::size_t i, int y);

}  // namespace

std::optional<DateTime> parseIsoDateTime(std::string_view s) {
    std::size_t i = 0;
    int sign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        sign = s[i] == '-' ? -1 : 1;
        ++i;
    }
    // Fewer than four digits leave the loop below without a pass, so the text is refused.
    std::size_t run = 0;
    while (i + run < s.size() && run < 6 && isDigit(s[i + run])) ++run;
    // A year of four to six digits; without dashes the longest that leaves a
    // valid rest wins ("20240305" is 2024-03-05).
    for (std::size_t n = run; n >= 4; --n) {
        int yearValue = 0;
        for (std::size_t k = i; k < i + n; ++k) yearValue = yearValue * 10 + (s[k] - '0');
        // For "20240305", year 202403 leaves "05" and year 20240 leaves "305", both too short for
        // month and day; year 2024 leaves "0305", which fits.
        if (auto t = parseAfterYear(s, i + n, sign * yearValue)) return t;
    }
    return std::nullopt;
}

namespace {

std::optional<DateTime> parseAfterYear(std::string_view s, std::size_t i, int y) {
    int mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    std::int64_t micros = 0;
    accept(s, i, '-');
    if (!digitsAt(s, i, 2, mo)) return std::nullopt;
    accept(s, i, '-');
    if (!digitsAt(s, i, 2, d)) return std::nullopt;

    bool hasZone = false;
    long zoneSeconds = 0;
    // A date alone skips this block and means local midnight, as the time fields stay zero and no
    // zone is set.
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != ' ') return std::nullopt;
        ++i;
        if (!digitsAt(s, i, 2, h)) return std::nullopt;
        // Reads an optional colon and two digits, moving i only when both digits are there. A
        // missing part is no error here, but whatever is left over, such as a lone colon, fails
        // the end check below.
        const auto timePart = [&](int& out) {
            std::size_t j = i;
            accept(s, j, ':');
            if (j + 2 <= s.size() && isDigit(s[j]) && isDigit(s[j + 1])) {
                i = j;
                return digitsAt(s, i, 2, out);
            }
            return false;
        };
        // Seconds are tried only after minutes and a fraction only after seconds, so "14:07.5" is
        // refused.
        if (timePart(mi) && timePart(sec)) {
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                const std::size_t start = i;
                // The first digit counts 100000 microseconds, so ".12" gives 120000. After six
                // digits the scale reaches 0 and further digits add nothing.
                std::int64_t scale = 100000;
                while (i < s.size() && isDigit(s[i])) {
                    // Digits past microseconds are dropped.
                    micros += (s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
                if (i == start) return std::nullopt;
            }
        }
        // The blank is skipped on a copy of the position, so a trailing blank with no zone after
        // it is still refused by the end check.
        std::size_t j = i;
        accept(s, j, ' ');
        if (j < s.size() && (s[j] == 'Z' || s[j] == 'z')) {
            hasZone = true;
            i = j + 1;
        } else if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            const int zoneSign = s[j] == '-' ? -1 : 1;
            i = j + 1;
            int zh = 0, zm = 0;
            if (!digitsAt(s, i, 2, zh)) return std::nullopt;
            std::size_t k = i;
            accept(s, k, ':');
            if (k + 2 <= s.size() && isDigit(s[k]) && isDigit(s[k + 1])) {
                i = k;
                digitsAt(s, i, 2, zm);
            }
            if (zh > 23 || zm > 59) return std::nullopt;
            hasZone = true;
            // The sign covers hours and minutes together: "-05:30" is -19800 seconds.
            zoneSeconds = zoneSign * (zh * 3600L + zm * 60L);
        }
        if (i != s.size()) return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // This check refuses 30 February, which daysFromCivil would turn into a March date, and also a
    // leap second written as 60.
    if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
    const std::int64_t wall = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec;
    // The zone is counted east of UTC, so it is subtracted: 14:00+02:00 is 12:00 UTC.
    const std::int64_t secs = hasZone ? wall - zoneSeconds : localSecondsOfWall(wall);
    return DateTime::utc(DateTime::Microseconds(microseconds(secs * kMicrosPerSecond + micros)));
}

}  // namespace

std::optional<DateTime> readIsoDate(const JsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return parseIsoDateTime(value.asString());
}

CivilFields civilFieldsOf(const DateTime& time) {
    const std::int64_t secs = floorDiv(time.microsecondsSinceEpoch(), kMicrosPerSecond);
    // A local value is shifted by its offset and then split as if it were UTC.
    return civilOfUtcSeconds(time.isUtc() ? secs : secs + offsetAt(secs));
}

// The fields are not checked here. The month must be valid, while a day past the month's end moves
// into the next month.
DateTime localDateTimeOf(const CivilFields& f) {
    const std::int64_t wall =
        daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600LL + f.minute * 60LL + f.second;
    return DateTime::local(DateTime::Microseconds(seconds(localSecondsOfWall(wall))));
}

// Clock fields are ignored: 23:59 to 00:01 the next day is one day, whatever a clock change does
// to its length. The result is negative when the second date is earlier.
std::int64_t calendarDaysBetween(const CivilFields& from, const CivilFields& to) {
    return daysFromCivil(to.year, to.month, to.day) - daysFromCivil(from.year, from.month, from.day);
}

}  // namespace bramet
