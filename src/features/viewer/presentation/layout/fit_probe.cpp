/*
 * Searches for a font size that fits the screen and remembers results. FitProbe feeds a plan with
 * measured heights and passes the result on after the frame; FitResultCache keeps results by key,
 * and the probe itself neither reads nor fills it.
 */
#include "features/viewer/presentation/layout/fit_probe.hpp"

#include <algorithm>
#include <limits>

namespace bramet {

ViewerSettings FitKey::keyed(const ViewerSettings& settings) {
    // Cleared so that settings differing in these fields alone share one key.
    return settings.copyWith(
        {.autoscrollSpeed = std::nullopt, .bpm = std::nullopt, .fittedFontSize = std::nullopt, .fitOverflows = false});
}

std::optional<FitResult> FitResultCache::find(const FitKey& key) const {
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const auto& e) { return e.first == key; });
    if (it == _entries.end()) return std::nullopt;
    return it->second;
}

void FitResultCache::store(const FitKey& key, const FitResult& result) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [&](const auto& e) { return e.first == key; });
    if (it != _entries.end()) {
        it->second = result;
        return;
    }
    // Neither a lookup nor an overwrite renews a key's age, so the front is the one inserted
    // first.
    if (_entries.size() >= kLimit) _entries.pop_front();
    _entries.emplace_back(key, result);
}

FitResultCache& FitResultCache::shared() {
    static FitResultCache cache;
    return cache;
}

int minimumFitFontSize(bool openDyslexic, bool highContrast) {
    return 10 + (openDyslexic ? 2 : 0) + (highContrast ? 2 : 0);
}

FitProbe::FitProbe(AfterFrame afterFrame) : _afterFrame(std::move(afterFrame)) {}

// Queued tasks share this flag and drop their report once the probe is gone.
FitProbe::~FitProbe() { *_alive = false; }

bool FitProbe::layout(const std::shared_ptr<const FitPlan>& plan, double width, double height, const Measure& measure,
                      Report report) {
    if (!plan) return false;
    // Plans compare by pointer; holding the last one keeps its address from being reused.
    if (plan == _lastPlan && _lastSize == std::make_pair(width, height)) return false;
    auto result = plan->run(
        [&measure](const FitLayout& layout, int size) {
            // A sheet without a height counts as taller than any finite screen.
            return measure(layout, size).value_or(std::numeric_limits<double>::infinity());
        },
        height);
    _lastPlan = plan;
    _lastSize = std::make_pair(width, height);
    auto alive = _alive;
    _afterFrame([alive, report = std::move(report), result] {
        if (*alive) report(result);
    });
    return true;
}

}  // namespace bramet
