/*
 * Turns playback rates, pointer places and times into the numbers and texts that the seek bars and
 * the rate chip show, keeping no state between calls. Shares of a duration are counted in whole
 * milliseconds, and an unusable width or duration gives 0 instead of a division by zero.
 */
#include "features/listening/presentation/playback_controls_math.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "features/songs/domain/utils/chordpro/duration_format.hpp"

namespace bramet {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

}  // namespace

double nextPlaybackRate(double rate) {
    // Exact comparison works here because 1.0, 0.75 and 0.5 are all held exactly in a double.
    if (rate == 1.0) return 0.75;
    if (rate == 0.75) return 0.5;
    return 1.0;
}

std::string playbackRateLabel(double rate) {
    if (rate == 1.0) return "1×";
    // Whole rates go through an integer, so 2.0 reads "2" without a decimal part.
    if (rate == std::floor(rate)) return fmt::format("{}", static_cast<long long>(rate));
    // The shortest form that reads back as the same number.
    return fmt::format("{}", rate);
}

PlaybackDuration seekPositionAt(double x, double width, PlaybackDuration duration) {
    // With width 200, x = 50 gives 0.25 and x = -10 gives 0.
    const double fraction = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    const auto ms = static_cast<double>(duration_cast<milliseconds>(duration).count());
    return milliseconds(std::llround(ms * fraction));
}

PlaybackDuration clampSeekTarget(PlaybackDuration target, std::optional<PlaybackDuration> duration) {
    if (target < PlaybackDuration::zero()) return PlaybackDuration::zero();
    if (duration && target > *duration) return *duration;
    return target;
}

double seekProgress(PlaybackDuration shown, std::optional<PlaybackDuration> duration) {
    if (!duration) return 0;
    const auto total = duration_cast<milliseconds>(*duration).count();
    if (total <= 0) return 0;
    return std::clamp(static_cast<double>(duration_cast<milliseconds>(shown).count()) / static_cast<double>(total),
                      0.0, 1.0);
}

std::string formatPlaybackTime(PlaybackDuration time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    return formatDuration(seconds < 0 ? 0 : seconds);
}

}  // namespace bramet
