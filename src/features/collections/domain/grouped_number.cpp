#include "features/collections/domain/grouped_number.hpp"

#include <unicode/numberformatter.h>

namespace bramet {

std::string groupedNumber(std::string_view localeName, std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(std::string(localeName).c_str());
    // The language's own grouping rules: Spanish leaves four digits
    // ungrouped (1500), Italian does not (1.500).
    auto formatted = icu::number::NumberFormatter::withLocale(locale).formatInt(value, status);
    if (U_FAILURE(status)) return std::to_string(value);
    std::string out;
    formatted.toString(status).toUTF8String(out);
    if (U_FAILURE(status)) return std::to_string(value);
    return out;
}

}  // namespace bramet
