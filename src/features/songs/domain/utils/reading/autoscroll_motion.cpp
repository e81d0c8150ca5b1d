/*
 * Derives the autoscroll motion in three steps: find the song's length, divide the scroll range by
 * it, then move by the time since the last tick. Each step accepts a missing value from the one
 * before and uses a default for it.
 */
#include "features/songs/domain/utils/reading/autoscroll_motion.hpp"

#include <algorithm>
#include <string>

#include "core/text/regex.hpp"
#include "core/text/text.hpp"
#include "features/songs/domain/utils/chordpro/duration_format.hpp"

namespace bramet {

std::optional<int> songDurationSeconds(std::optional<int> storedSeconds, std::optional<std::string_view> chordPro) {
    if (storedSeconds && *storedSeconds > 0) return storedSeconds;
    if (!chordPro) return std::nullopt;
    // Case-sensitive, as the directive is written by the app itself.
    using text::Regex;
    using text::toUtf16;
    static const Regex kDuration(R"(\{duration:\s*([^}]+)\})");
    const std::u16string text = toUtf16(*chordPro);
    auto match = kDuration.search(text);
    if (!match) return std::nullopt;
    const std::string value = match->str(1);
    return parseDuration(std::string_view(value));
}

// With 3600 units to scroll and no length, the speed is 3600 / 180 = 20 units per second. The
// negated test also rejects a NaN extent.
std::optional<double> autoscrollBaseSpeed(double extent, std::optional<int> durationSeconds) {
    if (!(extent > 0)) return std::nullopt;
    const int seconds = durationSeconds && *durationSeconds > 0 ? *durationSeconds : kDefaultSongSeconds;
    return extent / seconds;
}

double autoscrollStep(std::optional<double> baseSpeed, double factor, std::chrono::microseconds elapsed) {
    // A negative elapsed time counts as zero, so a tick cannot reverse the direction. At speed 20
    // and factor 1, a tick 200 ms late moves 20 × 0.05 = 1 unit.
    const auto capped = std::clamp(elapsed, std::chrono::microseconds::zero(),
                                   std::chrono::microseconds(kLongestAutoscrollTick));
    return baseSpeed.value_or(15.0) * factor * (static_cast<double>(capped.count()) / 1e6);
}

}  // namespace bramet
