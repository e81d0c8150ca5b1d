/*
 * Turns tempos into beat lengths and delays, and taps back into tempos. A bar's beats go through
 * beatLength into BeatSchedule, which keeps one due time between calls. Both tap counters keep the
 * recent taps and work out the tempo anew on each tap, from gaps cut to whole milliseconds.
 */
#include "features/songs/domain/utils/reading/tempo_math.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "features/songs/domain/utils/chordpro/time_signature.hpp"

namespace bramet {

namespace {
long long wholeMs(TempoTime t) { return std::chrono::duration_cast<std::chrono::milliseconds>(t).count(); }
}  // namespace

int clampBpm(int bpm) { return std::clamp(bpm, kMinBpm, kMaxBpm); }

int effectiveBpm(std::optional<int> settingsBpm, std::optional<int> versionBpm) {
    if (settingsBpm && *settingsBpm > 0) return *settingsBpm;
    if (versionBpm && *versionBpm > 0) return *versionBpm;
    return kDefaultBpm;
}

// 45 gives 22.5, rounds to 23 and is then raised to 30.
int halvedBpm(int bpm) { return clampBpm(static_cast<int>(std::lround(bpm / 2.0))); }
int doubledBpm(int bpm) { return clampBpm(bpm * 2); }

std::vector<double> barBeats(std::optional<std::string_view> timeSignature) {
    if (auto beats = metronomeBeatsOf(timeSignature); beats && !beats->empty()) return *beats;
    return {1.0, 1.0, 1.0, 1.0};
}

TempoTime beatLength(double length, int bpm) {
    if (bpm <= 0) bpm = kDefaultBpm;
    return TempoTime(std::llround(length * 60'000'000.0 / bpm));
}

TempoTime BeatSchedule::advance(TempoTime length, TempoTime elapsed) {
    _due += length;
    // With beats of 500 ms and a due time of 1000 ms, a call at 1200 ms moves the due time to 1700
    // and returns 500; a call at 510 ms keeps 1000 and returns 490, so small delays don't add up.
    if (_due < elapsed) _due = elapsed + length;
    return _due - elapsed;
}

std::optional<int> IslandTapTempo::tap(TempoTime now) {
    // A gap under 1 ms also counts as 0 and is dropped, so every stored gap is at least 1 ms and
    // the average below can't be zero.
    if (!_taps.empty() && wholeMs(now - _taps.back()) <= 0) return std::nullopt;
    _taps.push_back(now);
    while (_taps.size() > 4) _taps.pop_front();
    if (_taps.size() < 2) return std::nullopt;
    long long sum = 0;
    for (std::size_t i = 1; i < _taps.size(); ++i) sum += wholeMs(_taps[i] - _taps[i - 1]);
    const double average = static_cast<double>(sum) / static_cast<double>(_taps.size() - 1);
    return std::clamp(static_cast<int>(std::lround(60000.0 / average)), 40, 240);
}

SheetTapTempo::Outcome SheetTapTempo::tap(TempoTime now) {
    if (!_taps.empty()) {
        const long long gap = wholeMs(now - _taps.back());
        // The ignored tap isn't stored, so the next gap is still measured from the last accepted
        // one.
        if (gap < 150) return {Result::ignored, std::nullopt};
        if (gap > 3000) _taps.clear();
        if (_taps.size() >= 2) {
            long long sum = 0;
            for (std::size_t i = 1; i < _taps.size(); ++i) sum += wholeMs(_taps[i] - _taps[i - 1]);
            const double mean = static_cast<double>(sum) / static_cast<double>(_taps.size() - 1);
            // After gaps averaging 500 ms, one under 350 or over 650 ms clears the series; this
            // tap then becomes the first of a new one and gives no tempo yet.
            if (gap < 0.7 * mean || gap > 1.3 * mean) _taps.clear();
        }
    }
    _taps.push_back(now);
    if (_taps.size() > 10) _taps.erase(_taps.begin());
    if (_taps.size() < 2) return {};
    std::vector<long long> intervals;
    for (std::size_t i = 1; i < _taps.size(); ++i) intervals.push_back(wholeMs(_taps[i] - _taps[i - 1]));
    if (intervals.size() >= 5) {
        // Five gaps leave three; the weights below follow the order of those left.
        intervals.erase(std::min_element(intervals.begin(), intervals.end()));
        intervals.erase(std::max_element(intervals.begin(), intervals.end()));
    }
    double weighted = 0, weights = 0;
    for (std::size_t k = 0; k < intervals.size(); ++k) {
        // Gaps of 500 and 520 ms give (500 + 2 * 520) / 3 = 513.3 ms, so 117 bpm.
        weighted += static_cast<double>(k + 1) * static_cast<double>(intervals[k]);
        weights += static_cast<double>(k + 1);
    }
    const double mean = weighted / weights;
    if (!(mean > 0)) return {};
    const long bpm = std::lround(60000.0 / mean);
    if (bpm < kMinBpm || bpm > kMaxBpm) return {};
    return {Result::counted, static_cast<int>(bpm)};
}

double steppedSpeed(double factor, double step) {
    // Steps of 0.2 must land on tenths, not 1.2000000000000002.
    const double next = std::round((factor + step) * 100.0) / 100.0;
    return std::clamp(next, kMinScrollSpeed, kMaxScrollSpeed);
}

}  // namespace bramet
