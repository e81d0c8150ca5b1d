#pragma once

// Lengths of setlists: an entry's effective duration, the sets between
// breaks, the totals the setlist screens show, and the length text. Pure;
// any thread.

#include <optional>
#include <string>
#include <vector>

#include "features/setlists/domain/setlist.hpp"

namespace bramet {

// One set: the run of entries between breaks that holds a song with a version.
struct SetlistSetBlock {
    int number = 0;      // from 1, without gaps
    int startIndex = 0;  // first entry of the set that is not a break
    int totalSec = 0;    // known durations of the set's songs
    int songsWithoutDuration = 0;
    bool operator==(const SetlistSetBlock&) const = default;
};

// What timing reads of an entry: enough to sum a whole library's setlists
// without building their versions.
struct SetlistEntryTiming {
    SetlistItemKind kind = SetlistItemKind::song;
    std::optional<int> ownSec;
    bool hasVersion = false;
    std::optional<int> versionSec;
};
SetlistEntryTiming timingOf(const SetlistItem& item);

// The entry's own duration when set (0 counts as set), else its version's.
std::optional<int> effectiveDurationSec(const SetlistItem& item);

// Empty when no entry is a break: a setlist without breaks has no sets.
std::vector<SetlistSetBlock> setBlocksOf(const std::vector<SetlistItem>& items);
std::vector<SetlistSetBlock> setBlocksOf(const std::vector<SetlistEntryTiming>& entries);

struct SetlistTotals {
    int songCount = 0;     // song entries that have a version
    int totalSec = 0;      // every known duration: songs, breaks and notes alike
    int unknownCount = 0;  // songs with a version but no duration
    int setCount = 0;
    bool operator==(const SetlistTotals&) const = default;

    static SetlistTotals of(const std::vector<SetlistItem>& items);
    static SetlistTotals of(const std::vector<SetlistEntryTiming>& entries);
};

// Break lengths in whole minutes, 1 to 120: a stored length (none: 15 min)
// rounded, halves up; plus goes to the next multiple of 5, minus to the one
// below (or to 1 from 5 and under).
int pauseMinutesOf(std::optional<int> durationSec);
int pauseMinutesUp(int minutes);
int pauseMinutesDown(int minutes);

// "59:59" below an hour; from an hour on "1 h" or "1 h 30 min" (whole
// minutes, halves rounded up).
std::string formatSetlistLength(int seconds);

}  // namespace bramet
