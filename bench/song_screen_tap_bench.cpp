// A tap on the song screen to the frame that shows its controls, on the real
// app root over a library of 10,000 songs: the tap's handling (the single-tap
// decision once the double-tap window has passed, the control state, the top
// bar and the viewer's island), then the window's own frame: its layout and
// the repaint of what changed. Narrow (600 x 800, the song as a page) and
// wide (1280 x 720, the song beside the list). The double-tap window runs on
// hand-moved timers; frames come from the window's frame clock, so the
// wall time includes waiting for the next frame: the CPU column is the main
// thread's work. Needs a display (run under xvfb-run).

#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>

#include "bench_data.hpp"
#include "bench_gtk.hpp"
#include "bench_library.hpp"
#include "app/presentation/app_root.hpp"
#include "core/presentation/widgets/gesture_coaching_overlay.hpp"
#include "core/presentation/widgets/virtual_list.hpp"
#include "core/providers/app_providers.hpp"
#include "core/providers/preferences_provider.hpp"
#include "features/song/presentation/score_detail_top_bar.hpp"
#include "features/song/presentation/score_detail_view.hpp"
#include "core/providers/steady_clock.hpp"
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

// The song of the first library row on screen, its controls hidden.
struct SongScreen {
    SongScreen(std::shared_ptr<AppDatabase> db, int width, int height) {
        auto preferences = std::make_shared<test::MemoryPreferencesStore>();
        preferences->flags[GestureCoachingOverlay::kScoreKey] = true;  // no tutorial over the sheet
        auto clock = std::make_shared<SteadyClock>();
        clock->now = [this] { return now; };
        scope = std::make_unique<ProviderScope>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWithValue(db), test::offlineCoverArt(),
            preferencesStoreProvider.overrideWithValue(preferences), timerSourceProvider.overrideWithValue(timers),
            steadyClockProvider.overrideWithValue(clock)});
        root = std::make_unique<AppRoot>(*scope);
        window.set_default_size(width, height);
        window.add(root->widget());
        window.show_all();
        VirtualList* songs = nullptr;
        test::pumpMainContextUntil(nullptr, [&] {
            advance(std::chrono::milliseconds(20));
            songs = test::findNamedWidget<VirtualList>(root->widget(), "library_songs");
            return songs && songs->rowCount() >= 1;
        });
        if (!songs) return;
        songs->signalActivated().emit(0);
        test::pumpMainContextUntil(nullptr, [&] {
            advance(std::chrono::milliseconds(20));
            view = test::findNamedWidget<ScoreDetailView>(root->widget(), "score_detail_view");
            return view && view->score();
        });
        if (!view) return;
        g_signal_connect(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint", G_CALLBACK(painted),
                         this);
        advance(std::chrono::milliseconds(400));  // the page's arrival
        tap();  // the controls go
        if (!frameWith(false)) view = nullptr;
    }
    ~SongScreen() {
        window.remove();
        root.reset();
        test::pumpIdle();
    }

    void advance(std::chrono::milliseconds by) {
        now += by;
        timers->advance(by);
        test::pumpIdle();
    }
    // A tap, reported once the double-tap window has passed.
    void tap() {
        view->sheetTapped();
        now += std::chrono::milliseconds(300);
        timers->advance(std::chrono::milliseconds(300));
    }
    // Runs the main loop until the window has painted a frame in which the
    // top bar is `shown` (drawn at all, or gone).
    bool frameWith(bool shown) {
        const int before = paints;
        return test::pumpMainContextUntil(nullptr, [&] {
            if (paints == before) return false;
            auto& bar = view->topBar();
            return shown ? bar.get_child_visible() && bar.get_opacity() > 0 : !bar.get_child_visible();
        }, 5);
    }
    static void painted(GdkFrameClock*, gpointer self) { ++static_cast<SongScreen*>(self)->paints; }

    std::shared_ptr<test::FakeTimerSource> timers = std::make_shared<test::FakeTimerSource>();
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    // A real window: an offscreen one repaints all of itself on any resize.
    Gtk::Window window;
    ScoreDetailView* view = nullptr;
    int paints = 0;
};

void BM_SongScreenTapToControlsFrame(benchmark::State& state) {
    if (!bench::gtkReady()) return state.SkipWithError("no display");
    static Library library;
    SongScreen screen(library.db, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!screen.view) return state.SkipWithError("the song did not open");
    for (auto _ : state) {
        screen.tap();
        const bool shown = screen.frameWith(true);
        state.PauseTiming();
        // The controls go again, out of the timing.
        screen.advance(std::chrono::milliseconds(400));
        screen.tap();
        const bool hidden = screen.frameWith(false);
        state.ResumeTiming();
        if (!shown || !hidden) {
            state.SkipWithError("the controls did not follow the taps");
            break;
        }
    }
}
BENCHMARK(BM_SongScreenTapToControlsFrame)->Args({600, 800})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet

