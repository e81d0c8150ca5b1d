#pragma once

// One search for the largest integer font size in [min, max] at which a song
// fits a height. Each probe is a full off-screen layout, so the first probes
// are estimated from the measured heights (proportional, then secant) and
// only later ones bisect. Plain value, not shared between threads.

#include <optional>
#include <utility>

namespace bramet {

class FontFitSearch {
public:
    // The first probe is the start size rounded and clamped to [min, max].
    FontFitSearch(int min, int max, double startSize);

    bool isOver() const { return _failing - _fitting <= 1; }
    int probe() const { return _probe; }
    // Takes the measurement of the current probe and sets the next one.
    void record(bool fits, double height, double target);
    // The largest size known to fit, never below min.
    int result() const;

    int min() const { return _min; }
    int max() const { return _max; }
    int fitting() const { return _fitting; }  // min - 1 until something fits
    int failing() const { return _failing; }  // max + 1 until something fails
    int probeCount() const { return _probeCount; }
    const std::optional<std::pair<int, double>>& lastSample() const { return _lastSample; }

private:
    int _min;
    int _max;
    int _fitting;
    int _failing;
    int _probe;
    std::optional<std::pair<int, double>> _lastSample;  // (size, height)
    int _probeCount = 0;
};

}  // namespace bramet
