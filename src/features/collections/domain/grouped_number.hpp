#pragma once

// A count written with the decimal grouping of a language, as ICU writes
// it: 1,500 in English, 1500 in Spanish, 1.500 in Italian. Any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace bramet {

std::string groupedNumber(std::string_view localeName, std::int64_t value);

}  // namespace bramet
