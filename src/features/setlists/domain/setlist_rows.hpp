#pragma once

// The rows of a setlist's list: a header before the first entry of each set,
// then the entries; and what a move of one row does to the entries. Pure;
// any thread.

#include <optional>
#include <vector>

#include "features/setlists/domain/setlist.hpp"
#include "features/setlists/domain/setlist_timing.hpp"

namespace bramet {

// Exactly one of the two is set.
struct SetlistRowEntry {
    std::optional<SetlistSetBlock> header;
    std::optional<int> item;  // position among the entries
    bool operator==(const SetlistRowEntry&) const = default;
};

std::vector<SetlistRowEntry> setlistRowsOf(const std::vector<SetlistItem>& items);

// The entries after row `from` went to row `to` (counted without the moved
// row); none when nothing changes: a header row, or a move across headers only.
std::optional<std::vector<SetlistItem>> movedSetlistItems(const std::vector<SetlistItem>& items,
                                                          const std::vector<SetlistRowEntry>& rows, int from, int to);

}  // namespace bramet
