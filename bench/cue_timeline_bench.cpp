// One follow-mode tick: the viewer rebuilds the anchors from a song's cues
// and maps the playback position to an offset, every frame it follows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "features/songs/domain/models/listen_cue.hpp"
#include "features/songs/domain/utils/reading/cue_timeline.hpp"

namespace {

using namespace std::chrono_literals;

// The argument is the number of cues, placed 1.5 seconds apart. With 60 cues the last starts at
// 88.5 seconds and the song lasts 60 * 1500 + 5000 ms = 95 seconds, so some playback falls after
// the last cue.
void BM_FollowTickWithCues(benchmark::State& state) {
    std::vector<bramet::ListenCue> cues;
    for (int i = 0; i < state.range(0); ++i) cues.emplace_back(i, i * 1500, "Line text");
    const auto duration = std::chrono::microseconds(std::chrono::milliseconds(state.range(0) * 1500 + 5000));
    const bramet::LineTopLookup lineTop = [](int line) -> std::optional<double> { return line * 28.0; };
    std::chrono::microseconds position = 0us;
    for (auto _ : state) {
        const auto anchors = bramet::cuePoints(cues, duration, lineTop, 200, 4000);
        benchmark::DoNotOptimize(bramet::offsetForCues(anchors, position));
        // Moves on by about one frame at 60 Hz and wraps at the end, so lookups are spread over
        // the whole song and the position stays below its duration.
        position = (position + 16ms) % duration;
    }
}
BENCHMARK(BM_FollowTickWithCues)->Arg(60)->Arg(400);

// The 60 cues are encoded once before the loop; only turning the stored text back into cues is
// timed.
void BM_DecodeStoredCues(benchmark::State& state) {
    std::vector<bramet::ListenCue> cues;
    for (int i = 0; i < 60; ++i) cues.emplace_back(i, i * 1500, "Amazing grace how sweet the sound");
    const std::string stored = bramet::ListenCue::encodeList(cues);
    for (auto _ : state) benchmark::DoNotOptimize(bramet::ListenCue::decodeList(stored));
}
BENCHMARK(BM_DecodeStoredCues);

}  // namespace
