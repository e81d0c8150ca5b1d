// The viewer settings sheet from the Settings press to its first frame
// drawn, for a text version (every control and the look section) and in
// setlist mode: it must fit in one 16 ms frame, with no database read on
// the way (the song screen passes the version it shows).

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <memory>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/presentation/widgets/overlay_hosts.hpp"
#include "core/providers/app_providers.hpp"
#include "features/viewer/presentation/providers/viewer_providers.hpp"
#include "features/viewer/presentation/settings_sheet/viewer_settings_bottom_sheet.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Times how long the settings sheet takes from the call that shows it to a finished drawing in an
// offscreen window. The database, provider scope, host and window are built once, and the settings
// are loaded before the timed loop starts. Each pass then builds the arguments, shows the sheet,
// forces layout and draws, and closes the sheet with the timer stopped. The two benchmarks below
// share this path and differ only in the setlist fields they fill in.
void sheetFirstFrame(benchmark::State& state, bool setlistMode) {
    if (!gtk_init_check(nullptr, nullptr)) {
        state.SkipWithError("needs a display");
        return;
    }
    Gtk::Main::init_gtkmm_internals();
    test::TempDir dir;
    auto db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
    auto host = std::make_shared<SheetHost>();
    ProviderScope scope({appDatabaseProvider.overrideWithValue(db), sheetHostProvider.overrideWithValue(host)});
    // The wait blocks between events instead of spinning, and keeps the settings load out of the
    // first timed pass.
    auto& app = scope.get(appSettingsProvider);
    while (app.state().get().isLoading()) g_main_context_iteration(nullptr, TRUE);
    scope.get(viewerSettingsProvider);
    Gtk::OffscreenWindow window;
    window.set_default_size(420, 800);
    window.add(*host);
    window.show_all();
    const auto t = Score::TimePoint{};
    auto score = std::make_shared<const Score>(Score({.uuid = "v1", .title = "Song", .musicalKey = "C",
                                                      .content = TextContent{"[C]la"}, .createdAt = t,
                                                      .updatedAt = t}));
    SetlistItem item;
    item.uuid = "i1";
    item.scoreUuid = "v1";
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 800);
    for (auto _ : state) {
        // Rebuilt in every pass because show() takes the arguments by move; the score itself is
        // shared, not copied.
        ViewerSettingsSheetArgs args{.scoreUuid = "v1",
                                     .score = score,
                                     .actions = {{.key = "share", .icon = "share", .label = "Share", .onTap = [] {}}}};
        if (setlistMode) {
            args.setlistSettingsKey = "sl_s1_v1";
            args.setlistItem = item;
            // Answers success at once, so no storage work enters the timing.
            args.onItemUpdated = [](const SetlistItem&, const std::function<void(bool)>& stored) { stored(true); };
        }
        ViewerSettingsBottomSheet::show(scope, std::move(args));
        // Runs the pending layout now, so the draw below finds the new sheet already sized.
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        state.PauseTiming();
        // Closes the sheet and drains the work left in the main loop without blocking, so the next
        // pass starts without it.
        host->handleEscape();
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        state.ResumeTiming();
    }
    // Detaches the host while both widgets are still alive, since shared pointers own it.
    window.remove();
}

void BM_ViewerSettingsSheetFirstFrame(benchmark::State& state) { sheetFirstFrame(state, false); }
BENCHMARK(BM_ViewerSettingsSheetFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ViewerSettingsSheetSetlistFirstFrame(benchmark::State& state) { sheetFirstFrame(state, true); }
BENCHMARK(BM_ViewerSettingsSheetSetlistFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
