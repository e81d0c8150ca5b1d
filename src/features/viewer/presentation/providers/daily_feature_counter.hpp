#pragma once

// Counts a feature's use at most once per calendar day, decided in memory
// (a sheet laid out fifty times a minute must not ask storage each time).
// Main thread only.

#include <chrono>
#include <functional>
#include <map>

#include "features/viewer/presentation/providers/viewer_feature_hook.hpp"

namespace bramet {

class DailyFeatureCounter {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit DailyFeatureCounter(FeatureUsedHook hook = featureUsedNoOp(),
                                 Clock clock = [] { return std::chrono::system_clock::now(); })
        : _hook(std::move(hook)), _clock(std::move(clock)) {}

    // Passes the use on when it is the first of the day.
    void used(ViewerFeature feature) {
        auto day = std::chrono::floor<std::chrono::days>(_clock()).time_since_epoch().count();
        auto it = _lastDay.find(feature);
        if (it != _lastDay.end() && it->second == day) return;
        _lastDay[feature] = day;
        _hook(feature);
    }

private:
    FeatureUsedHook _hook;
    Clock _clock;
    std::map<ViewerFeature, long long> _lastDay;
};

}  // namespace bramet
