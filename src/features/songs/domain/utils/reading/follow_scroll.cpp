/*
 * Maps playback time to scroll offset and back by simple proportion: 30 s of a 120 s recording
 * over a range of 2000 stands at 500.
 */
#include "features/songs/domain/utils/reading/follow_scroll.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

double offsetForPosition(std::chrono::microseconds position, std::chrono::microseconds duration, double maxOffset) {
    // Written as a negation so that a NaN range is refused too.
    if (duration.count() <= 0 || !(maxOffset > 0)) return 0;
    // Both counts become real numbers before dividing, since integer division would drop the
    // fraction.
    const double offset =
        static_cast<double>(position.count()) / static_cast<double>(duration.count()) * maxOffset;
    return std::clamp(offset, 0.0, maxOffset);
}

std::chrono::microseconds positionForOffset(std::chrono::microseconds duration, double offset, double maxOffset) {
    if (duration.count() <= 0 || !(maxOffset > 0)) return std::chrono::microseconds::zero();
    double fraction = offset / maxOffset;
    if (std::isnan(fraction)) fraction = 0;  // a NaN offset must not seek anywhere strange
    fraction = std::clamp(fraction, 0.0, 1.0);
    // llround rounds halves away from zero.
    return std::chrono::microseconds(std::llround(fraction * static_cast<double>(duration.count())));
}

}  // namespace bramet
