// Automatic sync on the main thread: what a burst of 1,000 local-change
// events in one second costs the scheduler (each restarts the debounce, and
// one run follows), on virtual timers and on the GLib main loop; and the
// text of the diagnostic report for 5 devices, 200 awaited files and a full
// event log, with the titles of the awaited files.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/providers/glib_timer_source.hpp"
#include "features/sync/domain/sync_event_log.hpp"
#include "features/sync/domain/sync_report_text.hpp"
#include "features/sync/domain/sync_scheduler.hpp"
#include "support/fake_timer_source.hpp"

namespace bramet {
namespace {

// At one event per virtual millisecond this is also the length of the burst: 1,000 ms.
constexpr int kAutoBenchEvents = 1000;

// A scheduler whose change source the bench fires by hand.
struct AutoBenchScheduler {
    // The listener the scheduler hands over on subscribing, null again after it unsubscribes.
    // Calling it while empty would throw. Declared before `scheduler`, it is still there while the
    // scheduler is destroyed.
    std::function<void()> change;
    int runs = 0;
    std::unique_ptr<SyncScheduler> scheduler;

    // The callbacks capture `this`, so the object must stay where it was built. `timers` is only
    // referenced and must outlive it.
    explicit AutoBenchScheduler(TimerSource& timers) {
        // No news and no waits, so the fired changes are what gives the scheduler work. Answers
        // are ready at once and `now` stands still, even while virtual timers advance.
        scheduler = std::make_unique<SyncScheduler>(SyncScheduler::Deps{
            .checkNews = [] { return readyTask(SyncNewsResult::none); },
            .hasWaits = [] { return false; },
            .localChanges =
                [this](std::function<void()> listener) {
                    change = std::move(listener);
                    return SyncUnsubscribe([this] { change = nullptr; });
                },
            .now = [] { return DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000); },
            .publish = [](const SyncAutoStatus&) {},
            .runRound =
                [this](SyncAutoReason) {
                    // Counts the rounds, which is how the bench can tell how many runs a burst led
                    // to.
                    ++runs;
                    return readyTask(SyncRoundOutcome{.ran = true});
                },
            .timers = timers,
        });
        // The benches call `change` right after construction, so the scheduler must have
        // subscribed by the time this returns.
        scheduler->start(true, false);
    }
};

// One event every millisecond for a second, then the debounce ends in one run.
void BM_SyncSchedulerChangeBurstVirtualTime(benchmark::State& state) {
    int runs = 0;
    for (auto _ : state) {
        // New timers and a new scheduler for each burst, so no pending debounce carries over. The
        // timers come first because the scheduler refers to them until it is destroyed.
        test::FakeTimerSource timers;
        AutoBenchScheduler bench(timers);
        for (int i = 0; i < kAutoBenchEvents; ++i) {
            bench.change();
            timers.advance(std::chrono::milliseconds(1));
        }
        // The loop already moved 1 ms past the last event, so 501 ms have gone by since then when
        // this returns, enough for the half-second debounce to end.
        timers.advance(std::chrono::milliseconds(500));
        runs = bench.runs;
        benchmark::DoNotOptimize(runs);
    }
    // The count from the last iteration, not a sum over all of them.
    state.counters["runs"] = runs;
}
BENCHMARK(BM_SyncSchedulerChangeBurstVirtualTime)->Unit(benchmark::kMillisecond);

// The same burst on GLib timeouts: every event removes the pending timeout
// and adds a new one; the loop then dispatches what the burst left. The
// run itself, half a second later, is one more dispatch.
void BM_SyncSchedulerChangeBurstGlibTimers(benchmark::State& state) {
    GlibTimerSource timers;
    for (auto _ : state) {
        AutoBenchScheduler bench(timers);
        for (int i = 0; i < kAutoBenchEvents; ++i) {
            bench.change();
            // FALSE makes each turn return at once, so this handles what is ready and does not
            // wait for the debounce.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
        // Stopped without waiting for the half-second debounce, so the time measured is that of
        // the burst. The last drain then runs while the object captured by the callbacks still
        // exists.
        bench.scheduler->stop();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
}
BENCHMARK(BM_SyncSchedulerChangeBurstGlibTimers)->Unit(benchmark::kMillisecond);

// The multiplication wraps at 32 bits and scatters neighbouring numbers, so ids do not sort in the
// order they were made. For "dev" and 1 it gives dev9e3779b1-4000-8000-000000000001; 0 gives eight
// zeros and so the lowest id of its prefix.
std::string autoBenchUuid(const char* prefix, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%08x-4000-8000-%012d", prefix, static_cast<unsigned>(n * 2654435761u), n);
    return buffer;
}

struct AutoBenchReportInput {
    std::vector<PendingWait> waits;
    SyncState state;
    std::map<std::string, std::string> deviceNames;
    std::vector<SyncEvent> events;
    SyncReport report;
    std::vector<std::string> stateFiles;
};

// Builds the input once, outside the timing. Each of the 200 waits names a score, whose row names
// a song, whose row has the title, so finding titles has real links to follow.
AutoBenchReportInput autoBenchReportInput() {
    AutoBenchReportInput in;
    std::vector<std::string> devices;
    for (int d = 0; d < 5; ++d) {
        devices.push_back(autoBenchUuid("dev", d));
        in.deviceNames[devices.back()] = "Dispositivo " + std::to_string(d);
        in.stateFiles.push_back("state-" + devices.back() + "-00000" + std::to_string(d + 1) + ".json.gz");
    }
    const std::string since = "2026-12-19T20:00:00.000Z";
    std::vector<SyncState::Entry> rows;
    for (int i = 0; i < 200; ++i) {
        // Spreads the rows evenly: 40 songs with their scores for each of the five devices.
        const std::string node = devices[static_cast<std::size_t>(i % 5)];
        const std::string song = autoBenchUuid("song", i);
        const std::string score = autoBenchUuid("score", i);
        // 64 equal letters from a to f, then the number: i = 7 gives 64 times 'b' and a 7. The
        // number keeps keys apart when the letter repeats. The score's content head and its wait
        // share the key.
        const std::string key = std::string(64, static_cast<char>('a' + i % 6)) + std::to_string(i);
        rows.emplace_back(RowId("song", song),
                          std::make_shared<SyncRow>(std::vector<SyncRow::Field>{
                              {"title", Reg(JsonValue("Canzone numero " + std::to_string(i)), Hlc(1, 0, node))}}));
        rows.emplace_back(
            RowId("score", score),
            std::make_shared<SyncRow>(
                std::vector<SyncRow::Field>{{"song", Reg(JsonValue(song), Hlc(1, 0, node))},
                                            {"versionLabel", Reg(JsonValue("Live"), Hlc(1, 0, node))}},
                std::vector<ContentHead>{ContentHead("r" + std::to_string(i), key, {}, Hlc(2, 0, node))}));
        in.waits.emplace_back("score", score, "content", key, since, PendingWaitHeld{.isNew = i % 3 == 0});
    }
    // Songs and scores were added in turn with scattered ids, so they are put in id order before
    // the state takes them.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    in.state = SyncState(std::move(rows));

    // All devices but the first, which plays the reporting device itself.
    in.report.merged = {devices[1], devices[2], devices[3], devices[4]};
    in.report.downloadedStates = 4;
    in.report.downloadedBlobs = 12;
    in.report.uploadedBlobs = 3;
    in.report.pending = in.waits;
    in.report.failures = {"[file] blobs/" + std::string(64, 'f') + ": 404 non trovato"};
    const DateTime at = DateTime::fromMillisecondsSinceEpoch(1'766'000'000'000);
    for (int e = 0; e < 15; ++e) {
        const DateTime end = DateTime::fromMillisecondsSinceEpoch(at.millisecondsSinceEpoch() + e * 20'000);
        // Of the 15 events, 0, 3, 6, 9 and 12 are connection changes and the other ten are rounds,
        // 20 seconds apart. Rounds are given a pointer to the report, so it is filled in before
        // this loop.
        in.events = pushSyncEvent(
            in.events, e % 3 == 0 ? SyncEvent::connection(end, e % 2 == 0)
                                  : SyncEvent::round(end, at, SyncAutoReason::localChange, true, true, &in.report));
    }
    return in;
}

void BM_SyncClipboardReportText(benchmark::State& state) {
    const AutoBenchReportInput in = autoBenchReportInput();
    std::size_t size = 0;
    for (auto _ : state) {
        // Describing the waits and events is timed along with joining the text, as both are redone
        // for each report.
        const auto items = describePending(in.waits, in.state, in.deviceNames);
        SyncClipboardReportInput report;
        report.deviceName = "Portatile";
        // The map is sorted by id, and the device made from 0 has the lowest, so this is the one
        // left out of `merged`.
        report.deviceId = in.deviceNames.begin()->first;
        report.enabled = true;
        report.hasPermission = true;
        report.lastReport = in.report;
        report.lastRunAt = in.events.front().at;
        report.lastReason = SyncAutoReason::localChange;
        report.autoStatus = SyncAutoStatus{.backoff = std::chrono::seconds(60)};
        report.pendingLines.reserve(items.size());
        for (const auto& item : items) report.pendingLines.push_back(item.label);
        for (const auto& event : in.events) report.eventLines.push_back(describeSyncEvent(event));
        report.stateFiles = in.stateFiles;
        const std::string text = buildSyncClipboardReport(report);
        // Kept outside the loop for the counter; the input is constant, so the last size stands
        // for all.
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SyncClipboardReportText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
