// The library-online card's cost: the "Backup and devices" page's first
// frame over a 10,000-song library with 50 local archives, with sync off as
// the shipped stand-in had it (no card) and with the card online over a
// bound controller (goal: at most 3 ms more); and the card's status with
// its texts for one state (goal: under 0.2 ms). The page needs a display
// (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/offscreenwindow.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/presentation/app_root.hpp"
#include "bench_gtk.hpp"
#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/presentation/cloud/cloud_backup_controller.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/sync/presentation/library_card_status.hpp"
#include "features/sync/presentation/library_online_card.hpp"
#include "features/sync/presentation/sync_controller.hpp"
#include "features/sync/presentation/sync_ui_memory_store_provider.hpp"
#include "l10n/app_localizations.hpp"
#include "support/fake_sync_engine.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using bench::gtkReady;

constexpr const char* kSyncBindingSongText = "{title: Song}\n{artist: Artist}\n{key: G}\n\n[G]Walking down the [D]road\n";

// Depth-first search from `root` itself down through the children of containers, returning the
// first widget that has both this name and this type. A name match of another type does not end
// the search, which goes on into that widget's children. Null when nothing matches.
template <typename T>
T* syncBindingFind(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = syncBindingFind<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// One running app over a temporary library. Members are destroyed in reverse order, so `dir`
// outlives the database whose files lie in it, and `db` outlives the scope, whose backup service
// was handed a plain `*db`. The window, declared after `root` and `scope`, would go before them,
// which is why the destructor takes those two down by hand.
struct SyncBindingPageScene {
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<test::FakeSyncEngine> engine = std::make_shared<test::FakeSyncEngine>();
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::OffscreenWindow window;
    Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 820);

    // `card`: 0 no card (no engine), 1 the card online, 2 the card off.
    explicit SyncBindingPageScene(int card) {
        // Kind 2 gets the same fake engine as kind 1, but with sync disabled.
        const bool cardOnline = card == 1;
        db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, kSyncBindingSongText);
        const auto folder = dir.path();
        auto service = std::make_shared<ZipBackupService>(
            *db, ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
        // The one archive really exported. The 49 others are hard links to it, so they take no
        // further room for archive data.
        const std::filesystem::path first = service->exportBackup({}).path;
        for (int i = 1; i < 50; ++i) {
            char name[64];
            // The day stays within 1 to 28, valid in every month, and the month steps up after
            // that: i = 27 gives 2026-01-28, i = 28 gives 2026-02-01 and the last, i = 49, gives
            // 2026-02-22. No two links share a name.
            std::snprintf(name, sizeof name, "Bramet_backup_2026-%02d-%02d_101010.bramet", 1 + i / 28, 1 + i % 28);
            std::filesystem::create_hard_link(first, folder / "backups" / name);
        }
        ProviderScope::Overrides overrides{appDatabaseProvider.overrideWithValue(db),
                                           durationBackfillProvider.overrideWithValue(nullptr),
                                           backupServiceProvider.overrideWithValue(service),
                                           driveAvailableProvider.overrideWith([](ProviderScope&) {
                                               return std::make_shared<Observable<bool>>(true);
                                           })};
        if (card != 0) {
            engine->local.enabled = cardOnline;
            auto fake = engine;
            // The lambda holds its own shared pointer to the engine, so the engine lives at least
            // as long as this override.
            overrides.push_back(syncControllerProvider.overrideWith([fake](ProviderScope& s) {
                auto controller = std::make_shared<SyncController>(SyncController::Services{
                    .engine = fake, .memory = s.share(syncUiMemoryStoreProvider), .clock = {}, .isForeground = {}});
                controller->load();
                return controller;
            }));
        }
        scope = std::make_unique<ProviderScope>(std::move(overrides));
        root = std::make_unique<AppRoot>(*scope);
        window.set_size_request(420, 820);
        window.add(root->widget());
        window.show_all();
        // The settings arrive through the main loop. Each turn blocks until a source is ready, so
        // the cap counts turns, not time.
        for (int spins = 0; spins < 1'000'000 && !scope->get(appSettingsProvider).state().get().hasData(); ++spins) {
            g_main_context_iteration(nullptr, TRUE);
        }
        auto& sync = scope->get(syncControllerProvider);
        // Waiting matters for the online case: its state is a copy of the loaded one, and a copy
        // taken too early would miss what the load brings.
        for (int spins = 0; spins < 1'000'000 && !sync.value().loaded; ++spins) g_main_context_iteration(nullptr, TRUE);
        if (cardOnline) {
            // Online: a good run a few minutes ago.
            SyncUiState state = sync.value();
            state.lastOkAt = DateTime::nowLocal();
            state.lastReport = SyncReport{};
            state.hasPermission = true;
            // Replaces the whole state; apart from the three fields set above it is what the load
            // left.
            sync.replace(state);
        }
        // Runs what is still queued now, so that it does not fall into the first measured frame.
        bench::drainMainLoop();
    }
    // Order matters: the widget leaves the window before `root` goes, and `root` goes before the
    // scope it was built on.
    ~SyncBindingPageScene() {
        window.remove();
        root.reset();
        scope.reset();
    }
    Router& router() { return scope->get(appRouterProvider); }
    BackupRestoreView* page() { return syncBindingFind<BackupRestoreView>(window, "backup_restore_view"); }
    // Draws into the image surface at once instead of waiting for the frame clock. Pending layout
    // is settled first, since widgets are drawn at the size they were last given.
    void paint() {
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        surface->flush();
    }
    // Turns the main loop until the page shows all 50 archives. The page is looked up anew each
    // turn, so it may also appear while waiting. False once the turns run out.
    bool waitListed() {
        for (int spins = 0; spins < 10'000'000; ++spins) {
            if (auto* p = page(); p && p->backupsLoaded() && p->localBackups().size() == 50) return true;
            g_main_context_iteration(nullptr, TRUE);
        }
        return false;
    }
};

// Arg 0: sync off with no card (the page as it was); 1: the card online
// (sync on: the page also lists restore points instead of archives); 2: the
// card off (the page's layout of 0 with the card).
void BM_BackupPageFirstFrameWithLibraryCard(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    const bool withCard = kind != 0;
    // Built before the timed loop, so filling the library and making the archives stay out of the
    // figures.
    SyncBindingPageScene scene(kind);
    double pushMs = 0, layoutMs = 0, drawMs = 0;
    for (auto _ : state) {
        // The monotonic clock counts microseconds, hence the division by 1000.0 below: 2,500
        // becomes 2.5 ms.
        const gint64 t0 = g_get_monotonic_time();
        scene.router().push("/settings/backup");
        const gint64 t1 = g_get_monotonic_time();
        // Layout is run on its own to be timed apart from drawing. paint() asks for it again, but
        // by then only what is still pending is left to do.
        scene.window.check_resize();
        const gint64 t2 = g_get_monotonic_time();
        scene.paint();
        const gint64 t3 = g_get_monotonic_time();
        pushMs += (t1 - t0) / 1000.0;
        layoutMs += (t2 - t1) / 1000.0;
        drawMs += (t3 - t2) / 1000.0;
        // From here to ResumeTiming() the checks, the listing and the way back are off the clock.
        state.PauseTiming();
        const bool card = syncBindingFind<LibraryOnlineCard>(scene.window, "library_online_card") != nullptr;
        // A page with the wrong card would give a plausible figure for another case, so the run
        // ends with an error instead.
        if (card != withCard) {
            state.SkipWithError("the card is not as asked");
            return;
        }
        // Lets the listing started by this push finish, or it would load the next iteration's
        // frame.
        if (!scene.waitListed()) {
            state.SkipWithError("the archives were never listed");
            return;
        }
        // Leaves the page again, so that each iteration pushes it from the same place, with the
        // queued work already done.
        scene.router().back();
        bench::drainMainLoop();
        state.ResumeTiming();
    }
    // The sums cover all iterations; dividing gives the mean per frame.
    state.counters["push_ms"] = benchmark::Counter(pushMs / state.iterations());
    state.counters["layout_ms"] = benchmark::Counter(layoutMs / state.iterations());
    state.counters["draw_ms"] = benchmark::Counter(drawMs / state.iterations());
}
BENCHMARK(BM_BackupPageFirstFrameWithLibraryCard)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the card computes for one state: its status, its title and the
// age and activity texts, for a state with two other devices.
void BM_LibraryCardStatusAndTexts(benchmark::State& state) {
    const auto l10n = lookupAppLocalizations("it");
    // Taken once, so every iteration formats the same ages.
    const DateTime now = DateTime::nowLocal();
    SyncUiState ui;
    ui.loaded = true;
    ui.enabled = true;
    ui.hasPermission = true;
    // Seven minutes back, or 420,000 ms.
    ui.lastOkAt = DateTime::fromMillisecondsSinceEpoch(now.millisecondsSinceEpoch() - 7 * 60 * 1000);
    ui.lastReport = SyncReport{};
    ui.activity = SyncActivity{SyncActivityStep::downloading, 3, 12};
    for (int i = 0; i < 2; ++i) {
        // The devices were last seen one and two hours ago. `lastSeen` has to be set, as the loop
        // below dereferences it without a check; the same goes for `lastOkAt`.
        ui.devices.push_back(SyncDeviceEntry{.id = "dev-" + std::to_string(i),
                                             .name = "Tablet " + std::to_string(i),
                                             .kind = SyncDeviceKind::tablet,
                                             .lastSeen = DateTime::fromMillisecondsSinceEpoch(
                                                 now.millisecondsSinceEpoch() - (i + 1) * 3'600'000LL),
                                             .isSelf = false});
    }
    for (auto _ : state) {
        const auto status = libraryCardStatusOf(ui, now);
        auto title = libraryOnlineTitle(*l10n, ui, now);
        auto ago = formatSyncAgo(*l10n, *ui.lastOkAt, now);
        auto activity = syncActivityLabel(*l10n, ui.activity);
        std::string contacts;
        for (const auto& device : ui.devices) contacts += formatDeviceContact(*l10n, *device.lastSeen, now);
        // Keeps the compiler from dropping results that nothing else reads.
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(title);
        benchmark::DoNotOptimize(ago);
        benchmark::DoNotOptimize(activity);
        benchmark::DoNotOptimize(contacts);
    }
}
BENCHMARK(BM_LibraryCardStatusAndTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
