// The sync screens a person waits on:
//   - the song picker of a partial restore over a version of 10,000 songs,
//     from the moment the page asks for the songs (the choices are worked
//     out on a worker, the main loop stays free) to the end of the first
//     frame that draws the list (goal: under 150 ms);
//   - the only-different switch flipped on that list: the main thread's
//     work for the flip, its handler and the frame that draws it, from that
//     frame's start to its end (goal: under 16 ms, one frame); the wall time
//     from the flip to that frame's end is kept beside it (to_frame_ms): it
//     adds the wait for the frame clock's next tick, which the bench meets
//     right after the last frame, so never less than one refresh interval;
//   - the diagnostic report with the cloud's listing already cached, for
//     5 devices, 200 awaited files and 15 events (goal: under 10 ms).
// Times are manual (wall clock to the frame); the CPU column is meaningless
// for the first two. Needs a display (run under xvfb-run).

#include <benchmark/benchmark.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <chrono>
#include <memory>

#include "bench_gtk.hpp"
#include "core/providers/worker_task.hpp"
#include "features/sync/domain/restore_plans.hpp"
#include "features/sync/domain/sync_plans_test_support.hpp"
#include "features/sync/presentation/restore_pick_page.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "l10n/app_messages.hpp"
#include "support/fake_sync_screens_engine.hpp"

namespace bramet {
namespace {

using SyncScreensClock = std::chrono::steady_clock;

// Now and a version of `songs` songs with a version each; every other song
// differs (its title), every tenth is gone from now.
struct SyncScreensLibraries {
    LibrarySnapshot now;
    LibrarySnapshot version;
};

const SyncScreensLibraries& syncScreensLibraries(int songs) {
    static const SyncScreensLibraries made = [songs] {
        TestLibrary now;
        TestLibrary version;
        for (int i = 0; i < songs; ++i) {
            const std::string uuid = "song-" + std::to_string(100000 + i);
            const std::string title = "Song " + std::to_string(i);
            version.song(uuid, JsonValue(title), JsonValue(), JsonValue("Artist " + std::to_string(i % 300)));
            version.score("v-" + uuid, uuid, "[C]la " + std::to_string(i));
            if (i % 10 == 0) continue;
            now.song(uuid, JsonValue(i % 2 ? title + " (live)" : title), JsonValue(),
                     JsonValue("Artist " + std::to_string(i % 300)));
            now.score("v-" + uuid, uuid, "[C]la " + std::to_string(i));
        }
        return SyncScreensLibraries{now, version};
    }();
    return made;
}

void syncScreensWaitFrame(bench::FrameWatch& watch) {
    const auto limit = SyncScreensClock::now() + std::chrono::seconds(10);
    while (!watch.end() && SyncScreensClock::now() < limit) g_main_context_iteration(nullptr, TRUE);
}

void BM_RestorePickFirstFrame(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const auto& libraries = syncScreensLibraries(static_cast<int>(state.range(0)));
    AppMessages messages("en");
    Gtk::Window window;
    window.set_default_size(420, 760);
    window.show_all();
    bench::drainMainLoop();
    bench::FrameWatch watch(window);
    for (auto _ : state) {
        RestorePickView* view = nullptr;
        watch.arm([&] { return view && view->get_mapped(); });
        const auto start = SyncScreensClock::now();
        auto choosing = runOnWorkerThread([&libraries] {
            return std::make_shared<const std::vector<RestoreSongChoice>>(
                songChoices(libraries.now, libraries.version));
        });
        while (!choosing.done()) g_main_context_iteration(nullptr, TRUE);
        view = Gtk::make_managed<RestorePickView>(messages.current(), choosing.result(), [](std::set<std::string>) {});
        window.add(*view);
        view->show_all();
        syncScreensWaitFrame(watch);
        state.SetIterationTime(std::chrono::duration<double>(watch.end().value_or(SyncScreensClock::now()) - start).count());
        watch.disarm();
        window.remove();
        bench::drainMainLoop();
    }
}
BENCHMARK(BM_RestorePickFirstFrame)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RestorePickSwitch(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const auto& libraries = syncScreensLibraries(static_cast<int>(state.range(0)));
    const auto choices =
        std::make_shared<const std::vector<RestoreSongChoice>>(songChoices(libraries.now, libraries.version));
    AppMessages messages("en");
    Gtk::Window window;
    window.set_default_size(420, 760);
    auto* view = Gtk::make_managed<RestorePickView>(messages.current(), choices, [](std::set<std::string>) {});
    window.add(*view);
    window.show_all();
    for (int i = 0; i < 200; i += 2) view->model().toggle((*choices)[i].uuid);
    bench::drainMainLoop();
    bench::FrameWatch watch(window);
    double handlerSeconds = 0;
    double toFrameSeconds = 0;
    for (auto _ : state) {
        const bool next = !view->onlyDifferent().get_active();
        watch.arm([&] { return view->model().onlyDifferent() == next; });
        const auto start = SyncScreensClock::now();
        view->onlyDifferent().set_active(next);
        const auto handled = SyncScreensClock::now();
        handlerSeconds += std::chrono::duration<double>(handled - start).count();
        syncScreensWaitFrame(watch);
        const auto end = watch.end().value_or(SyncScreensClock::now());
        toFrameSeconds += std::chrono::duration<double>(end - start).count();
        // The frame that drew the flip, from its start; without one, the whole wall time.
        const auto frameStart = watch.frameStart().value_or(start);
        const double frameSeconds = std::chrono::duration<double>(end - std::max(frameStart, handled)).count();
        state.SetIterationTime(std::chrono::duration<double>(handled - start).count() + frameSeconds);
        watch.disarm();
    }
    const auto perFlip = [&](double seconds) { return 1000 * seconds / static_cast<double>(state.iterations()); };
    state.counters["handler_ms"] = perFlip(handlerSeconds);
    state.counters["to_frame_ms"] = perFlip(toFrameSeconds);
}
BENCHMARK(BM_RestorePickSwitch)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SyncClipboardReport(benchmark::State& state) {
    auto engine = std::make_shared<test::FakeSyncScreensEngine>();
    engine->local.enabled = true;
    for (int i = 0; i < 4; ++i) {
        engine->local.lastContacts["device-" + std::to_string(i)] = test::FakeSyncEngine::kNowMillis - i * 3600000LL;
    }
    for (int i = 0; i < 40; ++i) engine->stateFiles.push_back("device-" + std::to_string(i % 5) + "~" + std::to_string(i));
    auto controller = std::make_shared<SyncController>(SyncController::Services{
        .engine = engine,
        .clock = [] { return DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis); },
        .isForeground = [] { return true; },
        .autoStatus = [] { return std::optional<SyncAutoStatus>(SyncAutoStatus{}); }});
    auto loading = controller->load();
    while (!loading.done()) g_main_context_iteration(nullptr, TRUE);
    SyncUiState s = controller->value();
    const PendingWait wait("score", "v1", "content", "k1", "2026-06-10T10:00:00.000Z");
    for (int i = 0; i < 200; ++i) s.pending.push_back(PendingItem{.wait = wait, .label = "Versione " + std::to_string(i)});
    for (int i = 0; i < 15; ++i) {
        s.events.push_back(SyncEvent{.kind = SyncEventKind::round,
                                     .at = DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis - i * 60000LL),
                                     .startedAt = DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis - i * 60000LL - 900),
                                     .mergedCount = 2,
                                     .blobsDown = 3,
                                     .blobsUp = 1,
                                     .errors = {"elenco state: rete assente"}});
    }
    s.lastReport = SyncReport{.uploadedBlobs = 3};
    s.lastReportAt = DateTime::fromMillisecondsSinceEpoch(test::FakeSyncEngine::kNowMillis);
    controller->replace(s);
    for (auto _ : state) {
        auto building = controller->clipboardReport();
        while (!building.done()) g_main_context_iteration(nullptr, TRUE);
        benchmark::DoNotOptimize(building.result().size());
    }
}
BENCHMARK(BM_SyncClipboardReport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
