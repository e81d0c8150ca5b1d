#pragma once

// The rules live mode applies to a setlist's entries: where the pager may
// stand, which song comes next, where a version stands in the setlist, and
// the key and capo the setlist menu shows for an entry. Plain C++.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/setlists/domain/setlist.hpp"

namespace bramet {

// The index clamped into 0 .. count - 1 (0 when there are no entries).
int clampLiveIndex(int index, int count);

// The title of the first entry after `index` that plays a version; breaks,
// notes and songs without their version are passed over.
std::optional<std::string> nextSongTitle(const std::vector<SetlistItem>& items, int index);

// Each version of the setlist and the index of its entry; a version that
// stands more than once maps to its last entry.
std::map<std::string, int> indexByScoreUuid(const std::vector<SetlistItem>& items);

// The key the entry is played in: the version's key moved by the entry's
// transposition, spelled for the target key. None without a key.
std::optional<std::string> liveKeyShown(const SetlistItem& item);

// The capo to show: the entry's own, else the one saved with the version,
// else the one written in its ChordPro text. None when that is not above 0.
std::optional<int> liveCapoShown(const SetlistItem& item, std::optional<int> savedCapo);

// The entry's label trimmed, or none when it has none (the caller shows
// "Break" or "Stage note" then).
std::optional<std::string> pauseLabelOf(const SetlistItem& item);

}  // namespace bramet
