// The home screen over a library of 10,000 songs: from opening the file to
// the first painted frame (the first page shows before the whole library
// has loaded), and one scroll frame of header, panel and rows. Needs a
// display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/offscreenwindow.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <memory>

#include "bench_data.hpp"
#include "bench_gtk.hpp"
#include "bench_library.hpp"
#include "core/data/database/database_connection.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/presentation/cloud/cloud_backup_hint_controller.hpp"
#include "features/library/presentation/home/homepage.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using bench::gtkReady;

const test::TempDir& libraryFolder() {
    static const auto folder = [] {
        auto dir = std::make_unique<test::TempDir>();
        AppDatabase db(openDatabaseConnection(dir->path()));
        bench::insertLibrary(db, bench::benchSongText());
        return dir;
    }();
    return *folder;
}

Homepage* findHome(Gtk::Widget& root) {
    if (auto* home = dynamic_cast<Homepage*>(&root)) return home;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findHome(*child)) return found;
        }
    }
    return nullptr;
}

// The app's root on the library file, in a phone-sized window.
struct HomeScene {
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::OffscreenWindow window;
    Homepage* home = nullptr;

    // `withHint`: the newer-backup card shows over the list from the start.
    explicit HomeScene(bool withHint = false) {
        db = std::make_shared<AppDatabase>(openDatabaseConnection(libraryFolder().path()));
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), durationBackfillProvider.overrideWithValue(nullptr)});
        if (withHint) {
            CloudBackupEntry entry{"f1", "Bramet_backup_2026-03-12_093000.bramet",
                                   DateTime::utc(std::chrono::sys_days(std::chrono::year(2026) / 3 / 12)),
                                   CloudBackupMetadata{.deviceId = "dev-phone", .deviceName = "Marta's phone"}};
            scope->get(cloudBackupHintProvider).state().set(CloudBackupHint{entry});
        }
        root = std::make_unique<AppRoot>(*scope);
        window.set_size_request(420, 820);
        window.add(root->widget());
        window.show_all();
    }
    ~HomeScene() {
        window.remove();
        root.reset();
        scope.reset();
    }
    // Pumps until the home panel lists songs (the first page or all).
    bool waitForRows(std::size_t atLeast) {
        for (int spins = 0; spins < 2'000'000; ++spins) {
            if (!home) home = findHome(root->widget());
            if (home && home->panelState() == "list" && home->list().list().rowCount() >= atLeast) return true;
            g_main_context_iteration(nullptr, TRUE);
        }
        return false;
    }
    // Lays the window out and paints the home screen (header, panel, rows).
    void paint(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(home->gobj()), cr->cobj());
        surface->flush();
    }
};

void homeFirstFrame(benchmark::State& state, bool withHint) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    libraryFolder();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 820);
    for (auto _ : state) {
        auto scene = std::make_unique<HomeScene>(withHint);
        if (!scene->waitForRows(1)) {
            state.SkipWithError("the home screen never listed songs");
            break;
        }
        scene->paint(surface);
        state.PauseTiming();
        scene.reset();
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        state.ResumeTiming();
    }
}
void BM_HomeFirstFrameOver10000Songs(benchmark::State& state) { homeFirstFrame(state, false); }
BENCHMARK(BM_HomeFirstFrameOver10000Songs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same first frame with the newer-backup card over the list.
void BM_HomeFirstFrameWithBackupHintOver10000Songs(benchmark::State& state) { homeFirstFrame(state, true); }
BENCHMARK(BM_HomeFirstFrameWithBackupHintOver10000Songs)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One frame while the header folds: its clip and fade, the panel's shadow
// and the rows under it laid out and painted.
void BM_HomeScrollFrameOver10000Songs(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    HomeScene scene;
    if (!scene.waitForRows(10'000)) {
        state.SkipWithError("the home screen never listed the library");
        return;
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 820);
    scene.paint(surface);
    double step = 7;
    const bool scrolling = state.range(0) == 1;
    for (auto _ : state) {
        if (scrolling) {
            const auto& scroll = scene.home->headerScroll();
            if (scroll.offset() + step > scroll.maximum() || scroll.offset() + step < 0) step = -step;
            scene.home->scrollBy(step);
        }
        scene.paint(surface);
    }
}
// Arg 1: a frame of the header folding; 0: the same window painted again
// without a change (the floor of a frame).
BENCHMARK(BM_HomeScrollFrameOver10000Songs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
