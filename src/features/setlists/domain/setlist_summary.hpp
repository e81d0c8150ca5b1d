#pragma once

// What a setlist row shows of its entries without reading them whole: the
// totals and the versions of its first four songs (for the cover). One
// watched aggregate gives it for every setlist. Immutable value; any thread.

#include <map>
#include <string>
#include <vector>

#include "features/setlists/domain/setlist_timing.hpp"

namespace bramet {

struct SetlistSummary {
    SetlistTotals totals;
    // The first four song entries that have a version, in setlist order.
    // They carry the song's title, artist, cover and duration, not its text.
    std::vector<Score> coverScores;
    bool operator==(const SetlistSummary&) const = default;
};

using SetlistSummaries = std::map<std::string, SetlistSummary>;  // by setlist uuid

}  // namespace bramet
