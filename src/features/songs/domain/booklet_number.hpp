#pragma once

// Booklet numbers: short free texts ("12", "12a", "IV") that songs carry in
// numbered collections. Any thread.

#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

namespace bramet {

class BookletNumber {
public:
    static constexpr std::size_t kMaxUnits = 6;  // UTF-16 code units

    // Trimmed, white-space runs collapsed to one blank, cut to 6 units;
    // none for none or an empty result.
    static std::optional<std::string> normalize(const std::optional<std::string>& text);

    // The library's order by number: numbers before none; chunked
    // natural order ("2" < "10" < "10a" < "10b" < "A1"); digit runs compare
    // as numbers of any length; equal chunks fall back to the whole texts
    // in their own case. Below, equal to or above 0.
    static int compare(const std::optional<std::string>& a, const std::optional<std::string>& b);
    // The same for texts already in UTF-16.
    static int compare16(std::u16string_view a, std::u16string_view b);

    // A number cut into its chunks once and written as bytes whose plain
    // byte order is the order above, so sorting many numbers compares with
    // one memcmp instead of walking chunks at every comparison.
    struct SortKey {
        std::string order;
    };
    static SortKey sortKey(std::u16string_view text);
    static int compareKeys(const SortKey& a, const SortKey& b);
};

}  // namespace bramet
