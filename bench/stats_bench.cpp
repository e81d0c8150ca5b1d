// The play history of a large songbook: 10,000 songs and 50,000 sessions
// over five years on three devices. Each statistics query, the daily usage
// as the heatmap watches it, the heatmap drawn at 62 months, and a merge of
// 10,000 sessions from another device (into a copy, so every run adds them).

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <glib.h>

#include <memory>
#include <optional>
#include <string>

#include "bench_library.hpp"
#include "core/domain/analytics/analytics_service.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"
#include "features/stats/domain/stats_summary.hpp"
#include "features/stats/presentation/play_heatmap_paint.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using Clock = std::chrono::system_clock;
using Repo = SqlitePlaySessionRepository;

// The day and the hour are derived from the same instant as startedAt, so the three describe one
// moment.
PlaySession sessionOf(const std::string& uuid, int song, Clock::time_point start, int seconds,
                      const std::string& device) {
    PlaySession s;
    s.uuid = uuid;
    s.scoreUuid = "version-" + std::to_string(song);
    s.deviceUuid = device;
    // The system clock may tick finer than a microsecond, and dropping that remainder takes an
    // explicit cast.
    s.startedAt = DateTime::local(std::chrono::time_point_cast<std::chrono::microseconds>(start));
    s.localDay = localDayOf(start);
    s.localHour = playLocalHour(start);
    s.duration = std::chrono::seconds(seconds);
    return s;
}

// Sessions spread over five years up to now; songs played unevenly.
std::vector<PlaySession> history(int count, const std::string& prefix, const std::string& device) {
    std::vector<PlaySession> out;
    out.reserve(static_cast<std::size_t>(count));
    const auto now = Clock::now();
    for (int i = 0; i < count; ++i) {
        // Goes back from now, newest first, in equal steps: five years are 2,628,000 minutes, so
        // with 50,000 sessions i = 1 starts 52 minutes ago. Multiplying before dividing keeps the
        // steps even, and i is widened first because the product passes 131 billion.
        const auto start = now - std::chrono::minutes(static_cast<long>(i) * 5 * 365 * 24 * 60 / count);
        // The division favours low song numbers: every third session can reach all 10,000 songs,
        // the others only the first 5,000 or 3,334. For i = 2, 15,838 % 10,000 = 5,838, and a
        // third of that is song 1,946. Durations run from 30 to 3,029 seconds.
        out.push_back(sessionOf(prefix + std::to_string(i), (i * 7919) % 10'000 / (1 + i % 3), start,
                                30 + (i * 37) % 3000, device));
    }
    return out;
}

// Members are destroyed in reverse order: the repository goes before the database it was given,
// and the folder holding the database file goes last.
struct PlayHistory {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<Repo> repo;

    PlayHistory() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, "{title: x}\n[G]La\n");
        auto sessions = history(50'000, "s", "desk");
        // The lambda reads the local sessions by reference; get() keeps them alive by waiting
        // until the merge has run.
        db->run([&](DatabaseSession& s) {
              Repo::mergeIn(s, sessions,
                            {{"desk", "Desk", DateTime::nowLocal()}, {"tablet", "Tablet", DateTime::nowLocal()}});
          }).get();
        repo = std::make_unique<Repo>(*db);
    }
};

// Built on the first call and shared by every benchmark here, so each must leave the history as it
// found it. Callers fetch it before their loop, which keeps the seeding out of the timing.
PlayHistory& library() {
    static PlayHistory lib;
    return lib;
}

template <typename T, typename Query>
void runQuery(benchmark::State& state, Query query) {
    // An iteration covers handing the query to the database and waiting for its result, not the
    // SQL alone.
    auto& lib = library();
    for (auto _ : state) {
        auto result = lib.db->run([&](DatabaseSession& s) { return query(s); }).get();
        benchmark::DoNotOptimize(result);
    }
}

void BM_StatsCountSessions(benchmark::State& state) {
    runQuery<std::int64_t>(state, [](DatabaseSession& s) { return Repo::countIn(s); });
}
BENCHMARK(BM_StatsCountSessions)->Unit(benchmark::kMillisecond);

void BM_StatsMonthTotals(benchmark::State& state) {
    runQuery<std::chrono::seconds>(state, [](DatabaseSession& s) {
        // One iteration makes two queries, this month's total and last month's, and adds them.
        const auto b = monthBoundsAt(Clock::now());
        return Repo::totalDurationIn(s, b.currentFirst, b.currentLast) +
               Repo::totalDurationIn(s, b.previousFirst, b.previousLast);
    });
}
BENCHMARK(BM_StatsMonthTotals)->Unit(benchmark::kMillisecond);

void BM_StatsUsageByHour(benchmark::State& state) {
    runQuery<std::vector<HourlyUsage>>(state, [](DatabaseSession& s) { return Repo::usageByHourIn(s); });
}
BENCHMARK(BM_StatsUsageByHour)->Unit(benchmark::kMillisecond);

void BM_StatsUsageByDevice(benchmark::State& state) {
    runQuery<std::vector<DeviceUsage>>(state, [](DatabaseSession& s) { return Repo::usageByDeviceIn(s); });
}
BENCHMARK(BM_StatsUsageByDevice)->Unit(benchmark::kMillisecond);

void BM_StatsTopScores(benchmark::State& state) {
    // Arg 0 asks for the last 30 days, about 820 of the 50,000 seeded sessions; Arg 1 asks for all
    // of them.
    const bool allTime = state.range(0) == 1;
    runQuery<std::vector<ScoreUsage>>(state, [allTime](DatabaseSession& s) {
        return Repo::topScoresIn(s, statsRangeFrom(allTime ? StatsRange::allTime : StatsRange::last30Days,
                                                   Clock::now()));
    });
}
BENCHMARK(BM_StatsTopScores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The daily usage as the screen gets it: through the watch, on the main loop.
void BM_StatsWatchDailyUsage(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        std::optional<Outcome<std::vector<DailyUsage>>> got;
        // The callback writes to got by reference; sub is declared after it and so is destroyed
        // first. Each iteration subscribes anew.
        auto sub = lib.repo->watchDailyUsage([&](auto o) { got.emplace(std::move(o)); });
        while (!got) g_main_context_iteration(nullptr, TRUE);
        benchmark::DoNotOptimize(got->value().size());
    }
}
BENCHMARK(BM_StatsWatchDailyUsage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatsHeatmapAt62Months(benchmark::State& state) {
    // The query and the picture are made once, so only drawing is timed. The 62 months reach past
    // the five years of seeded sessions.
    auto days = library().db->run([](DatabaseSession& s) { return Repo::dailyUsageIn(s); }).get();
    const auto picture = HeatmapPicture::of(days, localCivilDay(Clock::now()), 62, "en");
    const int width = static_cast<int>(HeatmapGeometry::width(picture.weeks));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, static_cast<int>(HeatmapGeometry::height()));
    for (auto _ : state) {
        // A new context per run starts from cairo's default state, whatever the last drawing set;
        // the surface is reused.
        cairo_t* cr = cairo_create(surface);
        drawPlayHeatmap(cr, picture, HeatmapPalette{});
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_StatsHeatmapAt62Months)->Unit(benchmark::kMillisecond);

void BM_StatsMergeTenThousand(benchmark::State& state) {
    auto& lib = library();
    // The "tablet-" prefix keeps these ids apart from the seeded "s0" to "s49999", so every
    // session is new to the history.
    auto incoming = history(10'000, "tablet-", "tablet");
    for (auto _ : state) {
        // Each run merges into the same history: roll the merge back afterwards.
        auto added = lib.db->run([&](DatabaseSession& s) {
                               s.execute("SAVEPOINT bench_merge");
                               const auto n = Repo::mergeIn(s, incoming, {{"tablet", "Tablet", DateTime::nowLocal()}});
                               // ROLLBACK TO undoes the merge but leaves the savepoint open;
                               // RELEASE then closes it, or they would pile up run after run. The
                               // count is taken before, and the rollback is part of the measured
                               // time.
                               s.execute("ROLLBACK TO bench_merge");
                               s.execute("RELEASE bench_merge");
                               return n;
                           }).get();
        if (added != 10'000) state.SkipWithError("the merge added the wrong number");
    }
}
BENCHMARK(BM_StatsMergeTenThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
