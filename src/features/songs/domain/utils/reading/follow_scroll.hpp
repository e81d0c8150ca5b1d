#pragma once

// Follow mode without cues: the whole recording spans the whole scroll
// range. Offsets are logical pixels of the viewer's scroll range (0 = top);
// positions are playback times. Pure, any thread.

#include <chrono>

namespace bramet {

// position ÷ duration × maxOffset, clamped to [0, maxOffset]; 0 when the
// duration or the range is empty.
double offsetForPosition(std::chrono::microseconds position, std::chrono::microseconds duration, double maxOffset);

// The playback position of a scroll offset, rounded to whole microseconds;
// zero when the duration or the range is empty.
std::chrono::microseconds positionForOffset(std::chrono::microseconds duration, double offset, double maxOffset);

}  // namespace bramet
