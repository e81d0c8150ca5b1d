#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bramet {

// The system's own locale as an ICU name ("en_GB"), from LC_ALL, LC_TIME or
// LANG in that order; none for "C"/"POSIX" or when nothing is set.
std::optional<std::string> platformLocaleName();

// The short numeric date (year, month, day) in the order of the system's
// locale, so dates follow the regional format rather than the app's language;
// in the app's language ("en", "es", "it") when the system's locale has no
// date data.
std::string formatShortDate(std::string_view appLanguage, std::chrono::year_month_day date);
std::string formatShortDate(std::string_view appLanguage, std::chrono::year_month_day date,
                            const std::optional<std::string>& platformLocale);

// The month's name, the day and the year ("December 10, 2026", "10 de
// diciembre de 2026") in the order of the app's language.
std::string formatLongDate(std::string_view appLanguage, std::chrono::year_month_day date);

// The month's name and the day ("March 8", "8 de marzo") in the order of
// the app's language.
std::string formatMonthDayDate(std::string_view appLanguage, std::chrono::year_month_day date);

// The abbreviated month, the day and the year ("Mar 12, 2026", "12 mar 2026")
// in the order of the app's language.
std::string formatMediumDate(std::string_view appLanguage, std::chrono::year_month_day date);

}  // namespace bramet
