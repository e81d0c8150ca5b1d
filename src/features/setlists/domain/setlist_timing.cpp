/*
 * Derives all setlist lengths from a small timing record per entry. The overloads that take whole
 * items first map them through timingOf, so both forms share one set of rules. Which duration
 * counts is decided in effective, which the sets and the totals both use.
 */
#include "features/setlists/domain/setlist_timing.hpp"

#include <algorithm>

#include "features/songs/domain/utils/chordpro/duration_format.hpp"

namespace bramet {

SetlistEntryTiming timingOf(const SetlistItem& item) {
    return {.kind = item.kind,
            .ownSec = item.durationSec,
            .hasVersion = item.score.has_value(),
            .versionSec = item.score ? item.score->durationSec() : std::nullopt};
}

namespace {

// None means unknown, which differs from a stored 0. The version's length stands in only for
// songs; a break or note without its own length stays unknown.
std::optional<int> effective(const SetlistEntryTiming& e) {
    if (e.ownSec) return e.ownSec;
    if (e.kind == SetlistItemKind::song && e.hasVersion) return e.versionSec;
    return std::nullopt;
}

std::vector<SetlistEntryTiming> timingsOf(const std::vector<SetlistItem>& items) {
    std::vector<SetlistEntryTiming> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(timingOf(item));
    return out;
}

}  // namespace

std::optional<int> effectiveDurationSec(const SetlistItem& item) { return effective(timingOf(item)); }

std::vector<SetlistSetBlock> setBlocksOf(const std::vector<SetlistItem>& items) { return setBlocksOf(timingsOf(items)); }

std::vector<SetlistSetBlock> setBlocksOf(const std::vector<SetlistEntryTiming>& entries) {
    const bool anyBreak = std::any_of(entries.begin(), entries.end(),
                                      [](const SetlistEntryTiming& e) { return e.kind == SetlistItemKind::pause; });
    if (!anyBreak) return {};
    std::vector<SetlistSetBlock> blocks;
    std::optional<int> start;
    int songs = 0;
    int total = 0;
    int unknown = 0;
    // Ends the current run and resets the counters, whether or not it became a set. Runs without a
    // counted song are dropped before numbering, which keeps the numbers free of gaps.
    auto close = [&] {
        if (start && songs > 0) {
            blocks.push_back({.number = static_cast<int>(blocks.size()) + 1,
                              .startIndex = *start,
                              .totalSec = total,
                              .songsWithoutDuration = unknown});
        }
        start.reset();
        songs = total = unknown = 0;
    };
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const auto& entry = entries[index];
        if (entry.kind == SetlistItemKind::pause) {
            close();
            continue;
        }
        // A note can open the run, although only songs with a version add to its length. Note,
        // song of 200, break, note, break, song of unknown length gives two sets: one from index 0
        // with 200 seconds, one from index 5 with 0 seconds and one unknown.
        if (!start) start = static_cast<int>(index);
        if (entry.kind != SetlistItemKind::song || !entry.hasVersion) continue;
        ++songs;
        if (auto d = effective(entry)) {
            total += *d;
        } else {
            ++unknown;
        }
    }
    // The last run has no break after it to close it.
    close();
    return blocks;
}

SetlistTotals SetlistTotals::of(const std::vector<SetlistItem>& items) { return of(timingsOf(items)); }

SetlistTotals SetlistTotals::of(const std::vector<SetlistEntryTiming>& entries) {
    SetlistTotals totals;
    for (const auto& entry : entries) {
        const auto duration = effective(entry);
        // Taken before the song check, so breaks and notes count here; the total can therefore
        // exceed the sum of the sets.
        if (duration) totals.totalSec += *duration;
        if (entry.kind == SetlistItemKind::song && entry.hasVersion) {
            ++totals.songCount;
            if (!duration) ++totals.unknownCount;
        }
    }
    totals.setCount = static_cast<int>(setBlocksOf(entries).size());
    return totals;
}

int pauseMinutesOf(std::optional<int> durationSec) {
    const int seconds = durationSec.value_or(900);
    // Integer division cuts towards zero, so negatives are rounded by their mirror image: 89 s
    // gives 1, 90 s gives 2, and -90 s gives -2, which the clamp raises to 1.
    const int minutes = seconds >= 0 ? (seconds + 30) / 60 : -((-seconds + 30) / 60);
    return std::clamp(minutes, 1, 120);
}

// A multiple of 5 still moves on: 7 and 5 both go to 10, and 120 stays.
int pauseMinutesUp(int minutes) { return std::min(120, minutes / 5 * 5 + 5); }

int pauseMinutesDown(int minutes) {
    // Subtracting 1 first makes a multiple of 5 step down too: 10 goes to 5, as does 7.
    if (minutes > 5) return (minutes - 1) / 5 * 5;
    return 1;
}

std::string formatSetlistLength(int seconds) {
    if (seconds < 3600) return formatDuration(seconds);
    // Halves away from zero: 3630 s is 60.5 min, shown as 1 h 1 min.
    const int minutes = (seconds + 30) / 60;
    // Split only after rounding, so 7170 s becomes 120 minutes and reads "2 h", not "1 h 60 min".
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0) return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(rest) + " min";
}

}  // namespace bramet
