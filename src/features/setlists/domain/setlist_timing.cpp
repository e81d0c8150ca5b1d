#include "features/setlists/domain/setlist_timing.hpp"

#include <algorithm>

#include "features/scores/domain/utils/chordpro/duration_format.hpp"

namespace bramet {

std::optional<int> effectiveDurationSec(const SetlistItem& item) {
    if (item.durationSec) return item.durationSec;
    if (item.kind == SetlistItemKind::song && item.score) return item.score->durationSec();
    return std::nullopt;
}

std::vector<SetlistSetBlock> setBlocksOf(const std::vector<SetlistItem>& items) {
    const bool anyBreak = std::any_of(items.begin(), items.end(),
                                      [](const SetlistItem& i) { return i.kind == SetlistItemKind::pause; });
    if (!anyBreak) return {};
    std::vector<SetlistSetBlock> blocks;
    std::optional<int> start;
    int songs = 0;
    int total = 0;
    int unknown = 0;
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
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto& item = items[index];
        if (item.kind == SetlistItemKind::pause) {
            close();
            continue;
        }
        if (!start) start = static_cast<int>(index);
        if (item.kind != SetlistItemKind::song || !item.score) continue;
        ++songs;
        if (auto d = effectiveDurationSec(item)) {
            total += *d;
        } else {
            ++unknown;
        }
    }
    close();
    return blocks;
}

SetlistTotals SetlistTotals::of(const std::vector<SetlistItem>& items) {
    SetlistTotals totals;
    for (const auto& item : items) {
        const auto duration = effectiveDurationSec(item);
        if (duration) totals.totalSec += *duration;
        if (item.kind == SetlistItemKind::song && item.score) {
            ++totals.songCount;
            if (!duration) ++totals.unknownCount;
        }
    }
    totals.setCount = static_cast<int>(setBlocksOf(items).size());
    return totals;
}

int pauseMinutesOf(std::optional<int> durationSec) {
    const int seconds = durationSec.value_or(900);
    const int minutes = seconds >= 0 ? (seconds + 30) / 60 : -((-seconds + 30) / 60);
    return std::clamp(minutes, 1, 120);
}

int pauseMinutesUp(int minutes) { return std::min(120, minutes / 5 * 5 + 5); }

int pauseMinutesDown(int minutes) {
    if (minutes > 5) return (minutes - 1) / 5 * 5;
    return 1;
}

std::string formatSetlistLength(int seconds) {
    if (seconds < 3600) return formatDuration(seconds);
    // Halves away from zero: 3630 s is 60.5 min, shown as 1 h 1 min.
    const int minutes = (seconds + 30) / 60;
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0) return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(rest) + " min";
}

}  // namespace bramet
