#pragma once

// The stored text form of date-times. UTC values end in "Z"
// (2024-03-05T14:07:09.120Z); local values carry their offset after a blank
// (2024-03-05T15:07:09.120 +01:00). Milliseconds always, microseconds only
// when not zero. Any thread; local offsets follow the process time zone (TZ).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/domain/date_time.hpp"

namespace bramet {

// A stored text that is no date-time.
class DateTimeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws std::invalid_argument ("Cannot be mapped to SQL: Invalid UTC offset
// ...") for a local time whose zone offset is not whole minutes.
std::string dateTimeToSql(const DateTime& value);

// A text ending in an offset (" +02:00", "+0200", "-05") gives a local time
// of that instant; any other text is read as UTC. Throws DateTimeFormatError.
DateTime dateTimeFromSql(std::string_view text);
std::optional<DateTime> tryDateTimeFromSql(std::string_view text);

}  // namespace bramet
