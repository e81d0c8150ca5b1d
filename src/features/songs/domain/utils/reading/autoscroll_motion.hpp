#pragma once

// How fast autoscroll moves: the whole scroll range over the song's length.
// Pure, any thread.

#include <chrono>
#include <optional>
#include <string_view>

namespace bramet {

inline constexpr int kDefaultSongSeconds = 180;
// What one tick may move at most: a late timer must not jump the sheet.
inline constexpr std::chrono::milliseconds kLongestAutoscrollTick{50};

// The version's own length when set (a length of 0 or less counts as unset),
// else the first "{duration: …}" of the ChordPro text read as a duration.
std::optional<int> songDurationSeconds(std::optional<int> storedSeconds, std::optional<std::string_view> chordPro);

// Units per second that pass `extent` in the song's length (180 s without
// one); none when there is nothing to scroll.
std::optional<double> autoscrollBaseSpeed(double extent, std::optional<int> durationSeconds);

// The move of one tick: (base speed, or 15 unmeasured) × factor × elapsed
// time, the elapsed time capped at 50 ms.
double autoscrollStep(std::optional<double> baseSpeed, double factor, std::chrono::microseconds elapsed);

}  // namespace bramet
