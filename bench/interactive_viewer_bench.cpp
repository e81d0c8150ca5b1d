// The interactive viewer on the main thread, in a 1280 × 720 window: a
// 40-page PDF from building the viewer to the first frame with page 1
// sharp (goal < 150 ms); one frame of a fling through the 40 pages, the
// pages rendering on the worker (goal < 4 ms); one autoscroll tick on the
// bench song with the scroll it causes (goal < 0.5 ms). Needs a display
// (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>
#include <memory>

#include "bench_data.hpp"
#include "bench_gtk.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/presentation/widgets/cover_cache.hpp"
#include "core/providers/app_providers.hpp"
#include "core/theme/theme_providers.hpp"
#include "features/viewer/presentation/autoscroll/autoscroll_controller.hpp"
#include "features/viewer/presentation/interactive/interactive_score_viewer.hpp"
#include "features/viewer/presentation/interactive/pdf_view.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "l10n/app_messages_provider.hpp"
#include "support/fake_timer_source.hpp"
#include "support/score_pdf.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPages = 40;

// A library scope, the viewer's services and a window to show it in. Time is
// a fake the benchmark moves; the PDF is written once.
struct ViewerScene {
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
    ProviderScope scope{ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db)}};
    test::FakeTimerSource timers;
    PlaybackDuration now{std::chrono::seconds(10)};
    Gtk::OffscreenWindow window;
    Cairo::RefPtr<Cairo::ImageSurface> frame = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    std::unique_ptr<InteractiveScoreViewer> viewer;

    ViewerScene() {
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        window.set_size_request(kWidth, kHeight);
        window.show();
    }
    ~ViewerScene() { close(); }

    static const std::filesystem::path& pdfPath() {
        static test::TempDir folder;
        static const auto path = test::writeScorePdf(folder.path() / "forty.pdf", kPages);
        return path;
    }

    void open(ScoreContent content) {
        ChordProSheetView::Services sheet{scope.get(sheetTextMeasurerProvider), scope.get(chordNameCacheProvider),
                                          scope.get(dailyFeatureCounterProvider), scope.get(themeDataProvider),
                                          scope.get(appMessagesProvider), scope.get(coverCacheProvider)};
        const auto t = Score::TimePoint{};
        auto score = std::make_shared<const Score>(
            Score({.uuid = "v1", .title = "Bench", .content = std::move(content), .createdAt = t, .updatedAt = t}));
        viewer = std::make_unique<InteractiveScoreViewer>(
            InteractiveScoreViewer::Services{
                .viewer = ChordProViewer::Services{.sheet = sheet, .settings = scope.get(viewerSettingsProvider)},
                .timers = timers,
                .now = [this] { return now; },
                .defaultPdfContinuous = [] { return true; }},
            InteractiveViewerInputs{.score = score});
        window.add(*viewer);
        window.show_all();
    }

    void close() {
        if (!viewer) return;
        window.remove();
        viewer.reset();
        bench::drainMainLoop();
    }

    // The window drawn as the next frame.
    void draw() {
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        auto cr = Cairo::Context::create(frame);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        frame->flush();
    }
};

void BM_PdfFirstPageOnScreen(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    ViewerScene scene;
    const std::string path = ViewerScene::pdfPath().string();
    for (auto _ : state) {
        scene.open(PdfContent{path, std::nullopt});
        PdfView* view = scene.viewer->pdfView();
        while (!view->pageSharp(0)) g_main_context_iteration(nullptr, TRUE);
        scene.draw();
        state.PauseTiming();
        scene.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PdfFirstPageOnScreen)->Unit(benchmark::kMillisecond);

// One frame of a fling: the view moves by a fling's step (about 6000 px/s at
// 60 frames a second) and the window is drawn. The worker renders the pages
// meanwhile; it is not timed.
void BM_PdfFlingFrame(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    constexpr double kStep = 100;
    ViewerScene scene;
    scene.open(PdfContent{ViewerScene::pdfPath().string(), std::nullopt});
    PdfView* view = scene.viewer->pdfView();
    while (!view->pageSharp(0)) g_main_context_iteration(nullptr, TRUE);
    auto adjustment = view->get_vadjustment();
    int frames = 0;
    int sharpFrames = 0;
    for (auto _ : state) {
        double next = adjustment->get_value() + kStep;
        if (next > view->maxOffset()) next = 0;
        adjustment->set_value(next);
        // The pages rendered since the last frame come in. Untimed: GTK may
        // paint the window here too, which the draw below stands for.
        state.PauseTiming();
        bench::drainMainLoop();
        state.ResumeTiming();
        scene.draw();
        ++frames;
        if (view->pageSharp(pageAt(view->layout().pages, view->centre()))) ++sharpFrames;
    }
    state.counters["sharp_frames_%"] = frames ? 100.0 * sharpFrames / frames : 0;
}
BENCHMARK(BM_PdfFlingFrame)->Unit(benchmark::kMillisecond);

// One 16 ms tick of autoscroll on the bench song: the controller's step and
// the sheet's move (its offset, the scroll bar, the queued redraw).
void BM_AutoscrollTick(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const std::string song = bench::benchSongText();
    if (song.empty()) {
        state.SkipWithError("bench-song.cho not found");
        return;
    }
    ViewerScene scene;
    scene.open(TextContent{song});
    auto& canvas = scene.viewer->chordPro()->sheet().canvas();
    for (int i = 0; i < 1000 && canvas.maxOffset() <= 0; ++i) g_main_context_iteration(nullptr, TRUE);
    if (canvas.maxOffset() <= 0) {
        state.SkipWithError("the song fits on screen");
        return;
    }
    scene.draw();
    auto& autoscroll = scene.viewer->autoscroll();
    double moved = 0;
    for (auto _ : state) {
        if (!autoscroll.autoscrolling()) {
            state.PauseTiming();
            canvas.jumpTo(0);
            autoscroll.play();
            bench::drainMainLoop();
            state.ResumeTiming();
        }
        const double before = canvas.offset();
        scene.now += std::chrono::milliseconds(16);
        scene.timers.advance(std::chrono::milliseconds(16));
        moved += canvas.offset() - before;
    }
    state.counters["px_per_tick"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoscrollTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
