// The playback clock's estimate, read by follow mode every frame.

#include <benchmark/benchmark.h>

#include "features/scores/presentation/listening/playback_clock.hpp"

namespace {

using namespace bramet;

void BM_EstimatedPosition(benchmark::State& state) {
    SteadyMonotonicTime time;
    PlaybackClock clock(time);
    clock.update({.position = std::chrono::seconds(42), .duration = std::chrono::minutes(4), .playing = true,
                  .rate = 0.75});
    for (auto _ : state) benchmark::DoNotOptimize(clock.estimatedPosition());
}
BENCHMARK(BM_EstimatedPosition);

}  // namespace
