// The snapshot writer's writes with the app's home list open over the
// library: the first link of about 59,000 rows into an empty library, and a
// 100-row change of a 10,000-song library, reporting the longest turn of the
// main loop while each runs and its notice is shown ("max_main_stall_ms").
// Needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <glib.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <memory>

#include "app/presentation/app_root.hpp"
#include "bench_gtk.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/providers/app_providers.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "sync_engine_syncwrite_bench.hpp"

namespace bramet {
namespace {

using SyncWriteClock = std::chrono::steady_clock;

Homepage* syncWriteFindHome(Gtk::Widget& root) {
    if (auto* home = dynamic_cast<Homepage*>(&root)) return home;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = syncWriteFindHome(*child)) return found;
        }
    }
    return nullptr;
}

// Arg 0: the first link into an empty library; arg 1: the 100-row change.
void BM_SyncWriteMainLoopWithHomeOpen(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const bool firstLink = state.range(0) == 0;
    SyncWriteBlobs blobs;
    const auto plain = syncWriteTarget(blobs.store, false);
    const auto edited = syncWriteTarget(blobs.store, true);
    double maxStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir folder;
        auto db = std::make_shared<AppDatabase>(openDatabaseConnection(folder.path()));
        LibrarySnapshotWriter writer(*db, blobs.store);
        if (!firstLink) db->run([&](DatabaseSession& s) { return writer.applyIn(s, plain, "hlc"); }).get();
        auto scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), durationBackfillProvider.overrideWithValue(nullptr)});
        auto root = std::make_unique<AppRoot>(*scope);
        Gtk::OffscreenWindow window;
        window.set_size_request(420, 820);
        window.add(root->widget());
        window.show_all();
        Homepage* home = nullptr;
        for (int spins = 0; spins < 200'000 && !home; ++spins) {
            home = syncWriteFindHome(root->widget());
            g_main_context_iteration(nullptr, FALSE);
        }
        // Let the list load and show before the write starts.
        for (int turn = 0; turn < 2000; ++turn) {
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
        }
        state.ResumeTiming();
        auto task = writer.apply(firstLink ? plain : edited, "hlc");
        const auto until = SyncWriteClock::now() + std::chrono::seconds(60);
        // The write's notice re-runs the home list's query: wait until it has
        // been shown too, counting only turns that ran something.
        while (!task.done() && SyncWriteClock::now() < until) {
            const auto start = SyncWriteClock::now();
            if (g_main_context_iteration(nullptr, FALSE)) {
                maxStall = std::max(maxStall,
                                    std::chrono::duration<double, std::milli>(SyncWriteClock::now() - start).count());
            } else {
                g_usleep(500);
            }
        }
        for (int settle = 0; settle < 400; ++settle) {
            const auto start = SyncWriteClock::now();
            if (g_main_context_iteration(nullptr, FALSE)) {
                maxStall = std::max(maxStall,
                                    std::chrono::duration<double, std::milli>(SyncWriteClock::now() - start).count());
            } else {
                g_usleep(500);
            }
        }
        state.PauseTiming();
        if (!task.done()) state.SkipWithError("the write did not finish");
        window.remove();
        root.reset();
        scope.reset();
        bench::drainMainLoop();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["max_main_stall_ms"] = maxStall;
}
BENCHMARK(BM_SyncWriteMainLoopWithHomeOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace bramet
