#pragma once

// Times as sync and statistics files carry them, and the local calendar
// fields that version names are made of. Files hold UTC ISO-8601 texts with
// milliseconds and a final Z; a time read from another device may be any
// ISO-8601 date-time, and one without a zone means the reader's local time.
// Local fields follow the process time zone (TZ). Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"
#include "features/sync/domain/json_value.hpp"

namespace bramet {

// "2024-03-05T14:07:09.120Z": UTC, milliseconds always, three more digits
// only when the microseconds are not zero; years outside 0..9999 with a sign
// and six digits.
std::string isoOf(const DateTime& time);
std::optional<std::string> isoOf(const std::optional<DateTime>& time);

// An ISO-8601 date-time: a date (yyyy-MM-dd or yyyyMMdd, a year of four to
// six digits with an optional sign), optionally "T" or a blank and a time
// (HH, HH:mm, HH:mm:ss, with a fraction after "." or ","; colons optional),
// optionally a zone ("Z", "+HH", "+HHmm", "+HH:mm", a blank allowed before
// it). Without a zone the fields are local time. Gives the instant as a UTC
// value, or none for any other text, an impossible date or time included.
std::optional<DateTime> parseIsoDateTime(std::string_view text);
// The same for a JSON value: none unless it is a text that parses.
std::optional<DateTime> readIsoDate(const JsonValue& value);

// Calendar and clock fields of a time.
struct CivilFields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const CivilFields&, const CivilFields&) = default;
};

// The fields of a time in its own zone: UTC fields for a UTC value, local
// fields for a local one.
CivilFields civilFieldsOf(const DateTime& time);
// The local time of these fields. At a daylight-saving change a skipped
// time gives an instant whose local fields read otherwise (callers that
// need the fields to exist compare them back); a repeated time gives the
// earlier of its two instants.
DateTime localDateTimeOf(const CivilFields& fields);
// Days from the first date to the second, counted on the calendar.
std::int64_t calendarDaysBetween(const CivilFields& from, const CivilFields& to);

}  // namespace bramet
