#pragma once

// Instant texts of backup archives: ISO-8601 extended form with
// milliseconds, microseconds only when not zero, and "Z" only for UTC
// values (a local value carries no zone letter). Reading accepts any
// ISO-8601 date or date-time: a date alone, a time after "T" or a blank,
// an optional fraction, "Z" or a numeric offset; no zone means local time.
// Local times follow the process time zone (TZ). Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"

namespace bramet {

// Written in the zone the value is held in.
std::string backupInstantText(const DateTime& value);
// None for a text that is no ISO-8601 date or date-time.
std::optional<DateTime> parseBackupInstant(std::string_view text);

}  // namespace bramet
