/*
 * Converts instants to ISO-8601 style text for backups and back. Writing splits the instant into
 * whole seconds and a fraction, then takes the calendar fields in UTC or in local time. Reading
 * walks the text once from left to right with a shared position that the small helpers move on,
 * and refuses the text at the first part that doesn't fit. A zone mark decides the kind of result:
 * with one the value is UTC, without one it is local.
 */
#include "features/backup/domain/backup_instant.hpp"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace bramet {
namespace {

using namespace std::chrono;

struct Civil {
    long long year;
    unsigned month, day, hour, minute, second;
};

Civil civilOfUtc(sys_seconds s) {
    // Rounding down to the day gives midnight, also before 1970, so the remainder is a time of day
    // that isn't negative.
    auto dp = floor<days>(s);
    year_month_day ymd{dp};
    hh_mm_ss hms{s - dp};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
            static_cast<unsigned>(hms.hours().count()), static_cast<unsigned>(hms.minutes().count()),
            static_cast<unsigned>(hms.seconds().count())};
}

Civil civilOfLocal(sys_seconds s) {
    std::time_t t = s.time_since_epoch().count();
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900LL,
            static_cast<unsigned>(tm.tm_mon + 1),
            static_cast<unsigned>(tm.tm_mday),
            static_cast<unsigned>(tm.tm_hour),
            static_cast<unsigned>(tm.tm_min),
            static_cast<unsigned>(tm.tm_sec)};
}

// Reads exactly `count` digits at `pos`.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& out) {
    // On failure neither `pos` nor `out` changes. The callers ask for at most six digits, which an
    // int holds.
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

// Moves on only when the character is there, so it serves for optional marks, with the result
// ignored, as well as for required ones.
bool accept(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

}  // namespace

// Local values get no zone mark, so parseBackupInstant reads them in the zone set where it runs.
std::string backupInstantText(const DateTime& value) {
    auto us = value.instant();
    // Rounding down keeps the fraction positive before 1970: one microsecond before it is second
    // -1 with fraction 999999.
    auto secs = floor<seconds>(us);
    auto fraction = (us - secs).count();  // 0..999999
    Civil c = value.isUtc() ? civilOfUtc(secs) : civilOfLocal(secs);
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", c.year, c.month, c.day, c.hour,
                                  c.minute, c.second, fraction / 1000);
    // Milliseconds are always written, microseconds only when they aren't zero: 123000 gives
    // ".123", 123456 gives ".123456" and 5 gives ".000005".
    if (fraction % 1000 != 0) out += fmt::format("{:03}", fraction % 1000);
    if (value.isUtc()) out += 'Z';
    return out;
}

std::optional<DateTime> parseBackupInstant(std::string_view text) {
    std::size_t pos = 0;
    int sign = 1;
    if (accept(text, pos, '-')) sign = -1;
    else accept(text, pos, '+');
    int year = 0, month = 0, day = 0;
    // Four digits, or six with a sign (the expanded years of ISO-8601).
    std::size_t yearDigits = (pos > 0) ? 6 : 4;
    if (!readDigits(text, pos, yearDigits, year)) return std::nullopt;
    year *= sign;
    // A dash after the year demands one after the month as well: "2024-03-05" and "20240305" pass,
    // "2024-0305" doesn't.
    bool extended = accept(text, pos, '-');
    if (!readDigits(text, pos, 2, month)) return std::nullopt;
    if (extended && !accept(text, pos, '-')) return std::nullopt;
    if (!readDigits(text, pos, 2, day)) return std::nullopt;
    year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    // Refuses days the month doesn't have, such as 29 February 2023.
    if (!ymd.ok()) return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    long long micros = 0;
    bool utc = false;
    long long offsetSeconds = 0;
    bool hasOffset = false;
    // A date alone is accepted and means local midnight.
    if (pos < text.size()) {
        if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
        ++pos;
        if (!readDigits(text, pos, 2, hour)) return std::nullopt;
        bool colon = accept(text, pos, ':');
        if (!readDigits(text, pos, 2, minute)) return std::nullopt;
        // Seconds are optional. After "09:07" a second colon announces them; after "0907" the next
        // digit does.
        bool hasSeconds = colon ? accept(text, pos, ':') : (pos < text.size() && text[pos] >= '0' && text[pos] <= '9');
        if (hasSeconds) {
            if (!readDigits(text, pos, 2, second)) return std::nullopt;
            if (accept(text, pos, '.') || accept(text, pos, ',')) {
                std::size_t start = pos;
                // The first digit is worth 100,000 microseconds and each further one a tenth of
                // that: ".5" gives 500,000. From the seventh digit on the scale is 0, so the
                // digits are read but dropped.
                long long scale = 100000;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    if (scale > 0) micros += (text[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == start) return std::nullopt;
            }
        }
        if (hour > 24 || minute > 59 || second > 59) return std::nullopt;
        // Hour 24 stands only for the end of the day: "2024-03-05T24:00" becomes midnight of 6
        // March.
        if (hour == 24 && (minute || second || micros)) return std::nullopt;
        if (pos < text.size()) {
            if (text[pos] == 'Z' || text[pos] == 'z') {
                ++pos;
                utc = true;
            } else if (text[pos] == '+' || text[pos] == '-') {
                int offSign = text[pos] == '-' ? -1 : 1;
                ++pos;
                int oh = 0, om = 0;
                if (!readDigits(text, pos, 2, oh)) return std::nullopt;
                // The offset's minutes may be absent, and the colon is optional: "+02", "+0200"
                // and "+02:00" mean the same.
                if (pos < text.size()) {
                    accept(text, pos, ':');
                    if (!readDigits(text, pos, 2, om)) return std::nullopt;
                }
                if (oh > 23 || om > 59) return std::nullopt;
                hasOffset = true;
                utc = true;
                offsetSeconds = offSign * (oh * 3600LL + om * 60LL);
            }
        }
        // The whole text must be used up, so anything trailing makes it invalid.
        if (pos != text.size()) return std::nullopt;
    }

    sys_days daysPart{ymd};
    if (utc) {
        auto instant = sys_seconds{daysPart} + hours{hour} + minutes{minute} + seconds{second};
        // The offset says how far the written time is ahead of UTC, so it is subtracted:
        // 09:00+02:00 becomes 07:00 UTC.
        if (hasOffset) instant -= seconds{offsetSeconds};
        return DateTime::utc(DateTime::Microseconds(instant) + microseconds{micros});
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // mktime decides on daylight saving time for that date. It also carries hour 24 over into the
    // next day.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    return DateTime::local(DateTime::Microseconds(sys_seconds{seconds{t}}) + microseconds{micros});
}

}  // namespace bramet
