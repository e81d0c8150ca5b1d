#pragma once

// Booklet numbers: short free texts ("12", "12a", "IV") that songs carry in
// numbered collections. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace bramet {

class BookletNumber {
public:
    static constexpr std::size_t kMaxUnits = 6;  // UTF-16 code units

    // Trimmed, white-space runs collapsed to one blank, cut to 6 units;
    // none for none or an empty result.
    static std::optional<std::string> normalize(const std::optional<std::string>& text);
};

}  // namespace bramet
