// Live mode on the real app root over a library of 10,000 songs and a
// 50-entry setlist (a break every tenth): from the route's push to the
// first painted frame of the song page, and a song step (the pages
// re-placed) to the frame that shows it. The pages beside the one in view
// are built after its frame, as a person steps seconds apart: that build
// is waited for outside the measure, so each step starts as it would on
// stage, with both neighbours there. Animations are off, so a step jumps
// instead of gliding 300 ms: the measure is the work, not the glide. Frames come from the window's frame
// clock, so the wall time includes waiting for the next frame: the CPU
// column is the main thread's work. Needs a display (run under xvfb-run).

#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_await.hpp"
#include "bench_data.hpp"
#include "bench_gtk.hpp"
#include "bench_library.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/providers/steady_clock.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/widgets/chordpro_sheet_view.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/live_index_notifier.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/views/live_mode_view.hpp"
#include "features/setlists/presentation/widgets/live/live_pager.hpp"
#include "features/setlists/presentation/widgets/live/live_score_page.hpp"
#include "support/fake_timer_source.hpp"
#include "support/gtk_test_support.hpp"
#include "support/main_loop_pump.hpp"
#include "support/memory_preferences_store.hpp"
#include "support/offline_cover_art.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

struct Library {
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    Library() : db(std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()))) {
        bench::insertLibrary(*db, bench::benchSongText());
    }
};

// The app root in a real window, the setlist stored, no live screen yet.
struct Stage {
    explicit Stage(std::shared_ptr<AppDatabase> db) {
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
        auto preferences = std::make_shared<test::MemoryPreferencesStore>();
        preferences->flags[GestureCoachingOverlay::kLiveKey] = true;  // no coaching over the page
        preferences->flags[LiveModeView::kScrubHintKey] = true;
        auto clock = std::make_shared<SteadyClock>();
        clock->now = [this] { return now; };
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            preferencesStoreProvider.overrideWithValue(preferences), timerSourceProvider.overrideWithValue(timers),
            steadyClockProvider.overrideWithValue(clock)});
        root = std::make_unique<AppRoot>(*scope);
        window.set_default_size(600, 800);
        window.add(root->widget());
        window.show_all();
        g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint", G_CALLBACK(onPaint),
                         this);
        auto& store = scope->get(setlistRepositoryProvider);
        setlist = bench::awaitOutcome<Setlist>([&](auto done) { store.createSetlist("Big night", {}, done); }).uuid;
        for (int i = 0; i < 50; ++i) {
            if (i % 10 == 9) {
                bench::awaitOutcome<SetlistItem>([&](auto done) {
                    store.addNonSongToSetlist(setlist, 600, SetlistItemKind::pause, std::nullopt, done);
                });
            } else {
                const std::string version = "version-" + std::to_string(i * 197 % 10'000);
                bench::awaitOutcome<SetlistItem>(
                    [&](auto done) { store.addScoreToSetlist(setlist, version, done); });
            }
        }
    }
    ~Stage() {
        window.remove();
        root.reset();
        test::pumpIdle();
    }

    LiveModeView* live() { return test::findNamedWidget<LiveModeView>(root->widget(), "live_mode_view"); }
    // The song page at `index` has its sheet, and a frame was painted since.
    // The screen is looked up until it is there, not on every turn: a walk
    // over the whole window between frames is not the screen's own work.
    bool painted(int index, LiveModeView* known = nullptr) {
        int since = -1;
        LiveModeView* view = known;
        return test::pumpMainContextUntil(nullptr, [&] {
            if (!view) view = live();
            auto* page = view ? view->scorePage(index) : nullptr;
            if (!page || !page->viewer() || !page->viewer()->chordPro() || !view->pager() ||
                view->pager()->page() != index) {
                return false;
            }
            if (since < 0) since = paints;
            return paints > since;
        }, 5);
    }
    bool open(int index) {
        scope->get(appRouterProvider).push("/setlists/" + setlist + "/live", index);
        return painted(index);
    }
    bool close() {
        scope->get(appRouterProvider).pop();
        // The screen lets go of the setlist's live index after it is gone: a
        // push before that would reopen on the entry it left, not the one asked.
        auto& index = scope->get(liveIndexProvider, setlist);
        return test::pumpMainContextUntil(nullptr, [&] { return live() == nullptr && !index.state().get(); }, 5);
    }
    // The pages beside the one in view are built (they come after its frame),
    // and then the loop runs on for two refreshes: on stage, seconds pass
    // between steps, so whatever the build left for later has run, and the
    // frame clock, which paces frames a refresh apart, is ready for the
    // step's frame at once.
    bool neighboursBuilt() {
        LiveModeView* view = live();
        if (!view || !test::pumpMainContextUntil(nullptr, [&] {
                return view->pager() && view->pager()->neighboursBuilt();
            }, 5)) {
            return false;
        }
        bool rested = false;
        g_timeout_add(
            2 * kRefreshMs, [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &rested);
        return test::pumpMainContextUntil(nullptr, [&] { return rested; }, 5);
    }
    static constexpr guint kRefreshMs = 17;
    static void onPaint(GdkFrameClock*, gpointer self) { ++static_cast<Stage*>(self)->paints; }

    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    // A real window: an offscreen one repaints all of itself on any resize.
    Gtk::Window window;
    std::string setlist;
    int paints = 0;
};

Library& library() {
    static Library lib;
    return lib;
}

void BM_LiveModeToFirstPageFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Stage stage(library().db);
    int i = 0;
    for (auto _ : state) {
        // A different entry each time, never a break.
        int index = (i++ * 7) % 50;
        if (index % 10 == 9) --index;
        const bool shown = stage.open(index);
        state.PauseTiming();
        const bool closed = stage.close();
        state.ResumeTiming();
        if (!shown || !closed) {
            state.SkipWithError("the live page did not show");
            break;
        }
    }
}
BENCHMARK(BM_LiveModeToFirstPageFrame)->Unit(benchmark::kMillisecond);

void BM_LiveModeSongStepToFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    Stage stage(library().db);
    if (!stage.open(0) || !stage.neighboursBuilt()) return state.SkipWithError("the live page did not show");
    int direction = 1;
    // The screen stays the same between steps: it is looked up once, not
    // with a walk over the whole window inside each measure.
    auto* view = stage.live();
    for (auto _ : state) {
        // Forward through the first eight songs and back, never onto the break.
        if (view->currentIndex() >= 7) direction = -1;
        if (view->currentIndex() <= 0) direction = 1;
        view->songStep(direction);
        if (!stage.painted(view->currentIndex(), view)) {
            state.SkipWithError("the step did not show");
            break;
        }
        state.PauseTiming();
        const bool ready = stage.neighboursBuilt();
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError("the pages beside the step never came");
            break;
        }
    }
    stage.close();
}
BENCHMARK(BM_LiveModeSongStepToFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
