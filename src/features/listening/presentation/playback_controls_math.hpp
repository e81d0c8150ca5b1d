#pragma once

// The arithmetic of the seek bars and the rate chip: the rate cycle and its
// label, the position under a point of a seek strip, seek targets kept
// within the recording, and times as the players show them. Pure; any thread.

#include <optional>
#include <string>

#include "features/listening/presentation/playback_clock.hpp"

namespace bramet {

// 1.0 -> 0.75 -> 0.5 -> 1.0; any other rate gives 1.0 (never faster than normal).
double nextPlaybackRate(double rate);
// "1×" at normal speed; otherwise the shortest decimal form without the sign ("0.75", "2").
std::string playbackRateLabel(double rate);

// The position under x on a strip `width` wide: the duration in whole
// milliseconds times x / width (clamped to 0..1), to the nearest millisecond.
PlaybackDuration seekPositionAt(double x, double width, PlaybackDuration duration);
// A negative target becomes 0; one past a known end becomes the end.
PlaybackDuration clampSeekTarget(PlaybackDuration target, std::optional<PlaybackDuration> duration);
// The shown position's share of the duration, 0..1 (0 without a duration).
double seekProgress(PlaybackDuration shown, std::optional<PlaybackDuration> duration);
// Whole seconds (truncated): m:ss, or h:mm:ss from an hour; a negative time reads 0:00.
std::string formatPlaybackTime(PlaybackDuration time);

}  // namespace bramet
