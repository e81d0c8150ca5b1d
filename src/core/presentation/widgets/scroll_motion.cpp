/*
 * Works out where a moving view should be at a given frame time. A motion is built by glide or
 * fling, given its start time, then asked for its value and end each frame; before the start it
 * stays at its first position. Times are in microseconds, velocities in pixels per second.
 */
#include "core/presentation/widgets/scroll_motion.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {
// Time constant of the coasting: the classic 325 ms feels like a touch list.
constexpr double kFlingTau = 0.325;
// The coasting ends once less than half a pixel of it is left.
constexpr double kFlingRestDistance = 0.5;
}  // namespace

double easeOutCubic(double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

ScrollMotion ScrollMotion::glide(double from, double to, std::int64_t durationUs) {
    // At least 1 µs, since valueAt divides by the duration.
    return ScrollMotion(Kind::glide, from, to, 0.0, std::max<std::int64_t>(durationUs, 1));
}

ScrollMotion ScrollMotion::fling(double from, double velocity) {
    // The coasting ends where the exponential decay would settle.
    const double to = from + velocity * kFlingTau;
    const double travel = std::abs(velocity) * kFlingTau;
    // At 1000 px/s the travel is 325 px, and half a pixel is left after 0.325 * ln(650), about 2.1
    // s.
    const double stopAfter = travel <= kFlingRestDistance ? 0.0 : kFlingTau * std::log(travel / kFlingRestDistance);
    return ScrollMotion(Kind::fling, from, to, velocity, static_cast<std::int64_t>(stopAfter * 1e6));
}

double ScrollMotion::elapsedSeconds(std::int64_t frameTimeUs) const {
    if (_startUs < 0) return 0.0;
    return std::max<double>(0.0, static_cast<double>(frameTimeUs - _startUs) / 1e6);
}

double ScrollMotion::valueAt(std::int64_t frameTimeUs) const {
    // Returns the exact target, which the decay alone would only approach.
    if (finishedAt(frameTimeUs)) return _to;
    const double seconds = elapsedSeconds(frameTimeUs);
    if (_kind == Kind::glide) {
        return _from + (_to - _from) * easeOutCubic(seconds * 1e6 / static_cast<double>(_durationUs));
    }
    return _from + _velocity * kFlingTau * (1.0 - std::exp(-seconds / kFlingTau));
}

bool ScrollMotion::finishedAt(std::int64_t frameTimeUs) const {
    return _startUs >= 0 && frameTimeUs - _startUs >= _durationUs;
}

bool ScrollMotion::endsAt(std::int64_t frameTimeUs, double maxOffset) const {
    if (finishedAt(frameTimeUs)) return true;
    const double value = valueAt(frameTimeUs);
    // A fling from 50 towards -200 ends when its value reaches 0 instead of coasting on unseen.
    return (_to <= 0.0 && value <= 0.0) || (_to >= maxOffset && value >= maxOffset);
}

double ScrollMotion::target() const { return _to; }

}  // namespace bramet
