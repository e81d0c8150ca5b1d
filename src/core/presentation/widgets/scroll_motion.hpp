#pragma once

// The two motions a ScrollCanvas runs on its own: an eased glide to a target
// (animateTo, letter jumps) and the coasting after a flung drag. Pure values
// of the frame time, so tests step them with made-up times. No GTK.

#include <cstdint>

namespace bramet {

class ScrollMotion {
public:
    // Glides from `from` to `to` over `durationUs`, easing out (cubic).
    static ScrollMotion glide(double from, double to, std::int64_t durationUs);
    // Coasts from `from` at `velocity` px/s, slowing down exponentially.
    static ScrollMotion fling(double from, double velocity);

    // The first frame time seen becomes the motion's start.
    void start(std::int64_t frameTimeUs) { _startUs = frameTimeUs; }
    bool started() const { return _startUs >= 0; }

    double valueAt(std::int64_t frameTimeUs) const;
    bool finishedAt(std::int64_t frameTimeUs) const;
    // Finished, or stopped by the edge (0 or `maxOffset`) it heads past; a
    // motion that starts at one edge and heads away from it goes on.
    bool endsAt(std::int64_t frameTimeUs, double maxOffset) const;
    double target() const;

private:
    enum class Kind { glide, fling };
    ScrollMotion(Kind kind, double from, double to, double velocity, std::int64_t durationUs)
        : _kind(kind), _from(from), _to(to), _velocity(velocity), _durationUs(durationUs) {}

    double elapsedSeconds(std::int64_t frameTimeUs) const;

    Kind _kind;
    double _from;
    double _to;
    double _velocity;
    std::int64_t _durationUs;
    std::int64_t _startUs = -1;
};

// Ease-out cubic on 0..1 (values outside are clamped).
double easeOutCubic(double t);

}  // namespace bramet
