/*
 * Turns time points and doubles into the fixed text that the record forms of the header are built
 * from.
 */
#include "core/utils/record_ops.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

namespace bramet {

std::string isoUtcText(TimePoint time) {
    using namespace std::chrono;
    // floor rounds towards the past, so a time before 1970 still lands on its own day with a time
    // of day that is not negative.
    const auto micros = floor<microseconds>(time);
    const auto day = floor<days>(micros);
    const year_month_day ymd{day};
    const hh_mm_ss hms{micros - day};
    const auto sub = hms.subseconds().count();  // microseconds
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", static_cast<int>(ymd.year()),
                                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                  hms.hours().count(), hms.minutes().count(), hms.seconds().count(), sub / 1000);
    // 120045 microseconds gave ".120" above and add "045" here; 120000 adds nothing.
    if (sub % 1000 != 0) out += fmt::format("{:03}", sub % 1000);
    out += 'Z';
    return out;
}

std::string realText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    std::string out = fmt::format("{}", value);  // shortest text that reads back exactly
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

}  // namespace bramet
