#include "features/songs/domain/utils/reading/font_fit_search.hpp"

#include <algorithm>
#include <cmath>

namespace bramet {

namespace {

// Only the first probes are estimated; after them bisection bounds the
// number of layouts by the logarithm of the size range.
constexpr int kEstimatedProbes = 4;

}  // namespace

FontFitSearch::FontFitSearch(int min, int max, double startSize)
    : _min(min), _max(max), _fitting(min - 1), _failing(max + 1) {
    const double rounded = std::isfinite(startSize) ? std::round(startSize) : static_cast<double>(max);
    _probe = static_cast<int>(std::clamp(rounded, static_cast<double>(min), static_cast<double>(std::max(min, max))));
}

void FontFitSearch::record(bool fits, double height, double target) {
    ++_probeCount;
    if (fits) {
        _fitting = _probe;
    } else {
        _failing = _probe;
    }
    const std::optional<std::pair<int, double>> previous = _lastSample;
    _lastSample = std::make_pair(_probe, height);
    if (isOver()) {
        _probe = std::max(_fitting, _min);
        return;
    }

    int next = (_fitting + _failing) / 2;
    if (_probeCount <= kEstimatedProbes && height > 0 && target > 0) {
        double estimate = _probe * target / height;
        if (previous && previous->first != _probe && previous->second != height) {
            const double slope = (height - previous->second) / (_probe - previous->first);
            if (slope > 0) estimate = (target - (height - slope * _probe)) / slope;
        }
        if (std::isfinite(estimate)) {
            // Clamped as a real first: a far estimate must not overflow an int.
            const double low = _fitting + 1;
            const double high = _failing - 1;
            next = static_cast<int>(std::clamp(std::floor(estimate), low, high));
        }
    }
    _probe = std::clamp(next, _min, _max);
}

int FontFitSearch::result() const { return std::max(_fitting, _min); }

}  // namespace bramet
