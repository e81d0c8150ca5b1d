#pragma once

// Tempo arithmetic of the metronome, the island's tap tempo and the tempo
// sheet: beat lengths, beats scheduled against a stopwatch, tap series,
// steps and limits. Times are monotonic microseconds. Pure, any thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace bramet {

inline constexpr int kMinBpm = 30;
inline constexpr int kMaxBpm = 350;
inline constexpr int kDefaultBpm = 120;
inline constexpr double kMinScrollSpeed = 0.5;
inline constexpr double kMaxScrollSpeed = 3.0;

using TempoTime = std::chrono::microseconds;

int clampBpm(int bpm);
// A stored tempo of 0 or less counts as absent.
int effectiveBpm(std::optional<int> settingsBpm, std::optional<int> versionBpm);
// Halved rounding half away from zero, doubled; both kept within the limits.
int halvedBpm(int bpm);
int doubledBpm(int bpm);

// The beats of one bar (lengths in beats): from the time signature, else four.
std::vector<double> barBeats(std::optional<std::string_view> timeSignature);

// A beat of `length` beats at `bpm`, in whole microseconds.
TempoTime beatLength(double length, int bpm);

// When the next beat is due, measured from the stopwatch's start. A late
// timer never makes beats add up or burst: a due time already past moves to
// now plus one beat.
class BeatSchedule {
public:
    void reset() { _due = TempoTime::zero(); }
    // Schedules the beat after one of `length`; gives the delay from `elapsed`.
    TempoTime advance(TempoTime length, TempoTime elapsed);
    TempoTime due() const { return _due; }

private:
    TempoTime _due{0};
};

// The island's tap tempo: the last four taps (three intervals) give the
// tempo, 40..240. A tap at or before the last one is ignored.
class IslandTapTempo {
public:
    std::optional<int> tap(TempoTime now);
    void clear() { _taps.clear(); }
    std::size_t size() const { return _taps.size(); }

private:
    std::deque<TempoTime> _taps;
};

// The tempo sheet's tap pad: taps under 150 ms apart are ignored, a pause
// over 3 s or a tap far off the series' pace starts a new series; up to ten
// taps, the extremes dropped from five intervals on, newer intervals weigh
// more. Gives the tempo to write, when within the limits.
class SheetTapTempo {
public:
    enum class Result { ignored, counted };
    struct Outcome {
        Result result = Result::counted;
        std::optional<int> bpm;
    };
    Outcome tap(TempoTime now);
    std::size_t size() const { return _taps.size(); }

private:
    std::vector<TempoTime> _taps;
};

double steppedSpeed(double factor, double step);

}  // namespace bramet
