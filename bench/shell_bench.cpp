// The shell's hot paths: matching a location and navigating to it (a tap on
// a library row), and seeding the library cache from a 10,000-version emission.

#include <benchmark/benchmark.h>

#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "core/router/app_route_table.hpp"
#include "core/router/router.hpp"
#include "core/router/wide_form.hpp"

namespace {

using namespace bramet;

void BM_RouteMatch(benchmark::State& state) {
    // The table is built before the loop, so the timing covers matching alone.
    auto table = makeAppRouteTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table->match("/wide/library/score/0f8a6b2e-1c3d-4e5f-8a9b-0c1d2e3f4a5b/edit"));
    }
}
BENCHMARK(BM_RouteMatch);

void BM_NavigateToSongAndBack(benchmark::State& state) {
    // Both hooks below capture this flag by reference, so it is declared before the router and
    // outlives it.
    bool wide = true;
    Router::Options options;
    options.redirect = [&wide](Router& r, const RouteState& s) { return wideFormRedirect(r, s, wide); };
    options.onEnter = [&wide](Router& r, const RouteState& s) { return replaceSongInPane(s, r, wide); };
    Router router(makeAppRouteTable(), options);
    router.start();
    for (auto _ : state) {
        // Each push is undone by a pop, so an iteration starts from the same place as the one
        // before it.
        router.push("/score/0f8a6b2e-1c3d-4e5f-8a9b-0c1d2e3f4a5b");
        router.pop();
    }
}
BENCHMARK(BM_NavigateToSongAndBack);

void BM_CachePutAll10000(benchmark::State& state) {
    ScoreMemoryCache::Map emission;
    for (int i = 0; i < 10'000; ++i) {
        Score::Fields f;
        f.uuid = "uuid-" + std::to_string(i);
        f.title = "Song " + std::to_string(i);
        // The key needs its own copy: f is moved into the Score within the same call, and the
        // order in which arguments are evaluated is not fixed.
        std::string uuid = f.uuid;
        emission.emplace(std::move(uuid), std::make_shared<const Score>(std::move(f)));
    }
    ScoreMemoryCache cache;
    // The first fill stays out of the timing; the loop then puts the same 10,000 shared scores
    // again.
    cache.putAll(emission);
    for (auto _ : state) cache.putAll(emission);
}
BENCHMARK(BM_CachePutAll10000)->Unit(benchmark::kMillisecond);

}  // namespace
