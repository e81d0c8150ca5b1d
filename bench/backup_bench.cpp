// Backups at the size of a large songbook (10,000 songs): the "Backup and
// devices" page's first frame over 50 local archives (their summaries are
// read after it, off the main loop) and the time until all 50 are listed;
// the ChordPro export of the whole library; the factory reset; a restore
// of 1,000, 5,000 and 11,000 files, whose time per file stays flat; the
// export, summary, preview and restore of 1,000 and 10,000 songs, and how
// long a screen's query waits while "Back up now" runs (goal: under 50 ms).
// The page needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/offscreenwindow.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "bench_gtk.hpp"
#include "bench_library.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/services/app_file_cleanup_service.hpp"
#include "app/presentation/app_root.hpp"
#include "core/providers/app_providers.hpp"
#include "core/router/app_router_provider.hpp"
#include "core/router/router.hpp"
#include "features/backup/application/backup_service_provider.hpp"
#include "features/backup/data/services/local_data_reset_service.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/data/services/zip_chordpro_export_service.hpp"
#include "features/backup/presentation/views/backup_restore_view.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/settings/presentation/providers/app_settings_notifier.hpp"
#include "features/backup/data/backup_test_archives.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using bench::gtkReady;

constexpr const char* kSongText =
    "{title: Song}\n{artist: Artist}\n{key: G}\n\n{start_of_verse}\n[G]Walking down the [D]road at [Em]night\n"
    "[C]Every light is [G]shining [D]bright\n{end_of_verse}\n\n{start_of_chorus}\n[C]Sing it [G]loud, [D]sing it "
    "[Em]clear\n[C]All the [G]friends are [D]here\n{end_of_chorus}\n";

template <typename T>
T* findNamedWidget(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        if (auto* typed = dynamic_cast<T*>(&root)) return typed;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamedWidget<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// The app's root over a 10,000-song library whose "backups" folder holds 50
// archives of it, in a phone-sized window.
struct BackupPageScene {
    test::TempDir dir;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<ProviderScope> scope;
    std::unique_ptr<AppRoot> root;
    Gtk::OffscreenWindow window;
    Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 420, 820);

    BackupPageScene() {
        db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, kSongText);
        const auto folder = dir.path();
        auto service = std::make_shared<ZipBackupService>(
            *db, ZipBackupServiceOptions{.appDataFolder = folder, .temporaryFolder = folder / "tmp"});
        // One archive of the library under 50 names (links: same bytes, no
        // 50 copies on disk).
        const std::filesystem::path first = service->exportBackup({}).path;
        for (int i = 1; i < 50; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Bramet_backup_2026-%02d-%02d_101010.bramet", 1 + i / 28, 1 + i % 28);
            std::filesystem::create_hard_link(first, folder / "backups" / name);
        }
        scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{
            appDatabaseProvider.overrideWithValue(db), durationBackfillProvider.overrideWithValue(nullptr),
            backupServiceProvider.overrideWithValue(service)});
        root = std::make_unique<AppRoot>(*scope);
        window.set_size_request(420, 820);
        window.add(root->widget());
        window.show_all();
        for (int spins = 0; spins < 1'000'000 && !scope->get(appSettingsProvider).state().get().hasData(); ++spins) {
            g_main_context_iteration(nullptr, TRUE);
        }
        bench::drainMainLoop();
    }
    ~BackupPageScene() {
        window.remove();
        root.reset();
        scope.reset();
    }
    Router& router() { return scope->get(appRouterProvider); }
    BackupRestoreView* page() { return findNamedWidget<BackupRestoreView>(window, "backup_restore_view"); }
    void paint() {
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
        surface->flush();
    }
    // Turns the main loop until the page has read all 50 summaries.
    bool waitListed() {
        for (int spins = 0; spins < 10'000'000; ++spins) {
            if (auto* p = page(); p && p->backupsLoaded() && p->localBackups().size() == 50) return true;
            g_main_context_iteration(nullptr, TRUE);
        }
        return false;
    }
    void leave() {
        router().back();
        bench::drainMainLoop();
    }
};

void BM_BackupPageFirstFrameFiftyArchives(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    BackupPageScene scene;
    for (auto _ : state) {
        scene.router().push("/settings/backup");
        scene.paint();
        state.PauseTiming();
        if (!scene.waitListed()) {
            state.SkipWithError("the archives were never listed");
            return;
        }
        scene.leave();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupPageFirstFrameFiftyArchives)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the push to the frame that lists all 50 archives with their summaries.
void BM_BackupPageListsFiftyArchives(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    BackupPageScene scene;
    for (auto _ : state) {
        scene.router().push("/settings/backup");
        if (!scene.waitListed()) {
            state.SkipWithError("the archives were never listed");
            return;
        }
        bench::drainMainLoop();
        scene.paint();
        state.PauseTiming();
        scene.leave();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupPageListsFiftyArchives)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export as the page runs it on its worker: read, build the zip, write it.
void BM_ChordProExportTenThousandSongs(benchmark::State& state) {
    test::TempDir dir;
    AppDatabase db(openDatabaseConnection(dir.path()));
    bench::insertLibrary(db, kSongText);
    ZipChordProExportService service(db, {.temporaryFolder = dir.path() / "tmp"});
    const VersionNames names{"Bass", "Ukulele", "PDF", "Tabs", "Chords"};
    int texts = 0;
    for (auto _ : state) {
        auto result = service.exportLibrary(std::nullopt, std::nullopt, "Unknown artist", names);
        texts = result.textCount;
    }
    if (texts != 10'000) state.SkipWithError("not every song was exported");
    state.counters["songs"] = texts;
}
BENCHMARK(BM_ChordProExportTenThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reset of a 10,000-song library, its files and its preferences.
void BM_FactoryResetTenThousandSongs(benchmark::State& state) {
    test::TempDir dir;
    const auto data = dir.path() / "data";
    const auto tmp = dir.path() / "tmp";
    std::filesystem::create_directories(data);
    AppDatabase db(openDatabaseConnection(data));
    LocalDataResetService service(LocalDataResetDeps{
        .database = db,
        .files = std::make_shared<const AppFileCleanupService>([data] { return data; }, [tmp] { return tmp; }),
        .clearPreferences = [] {},
        .restoreCrashReportingDefault = [] {}});
    for (auto _ : state) {
        state.PauseTiming();
        bench::insertLibrary(db, kSongText);
        state.ResumeTiming();
        service.reset(false);
    }
}
BENCHMARK(BM_FactoryResetTenThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A restore into an empty library of an archive of N PDF versions, each
// with its file: the versions' rows, the files and the restore journal.
// items_per_second should stay about the same from 1,000 to 11,000 files.
void BM_RestoreFiles(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    test::TempDir dir;
    const auto archive = dir.path() / "in.bramet";
    {
        LibraryManifest m;
        test::ZipEntries entries;
        for (int i = 0; i < files; ++i) {
            auto e = test::textVersion("p-" + std::to_string(i), "Sheet " + std::to_string(i));
            e.contentType = "pdf";
            e.textRawChordPro.reset();
            e.pdfLocalPath = "/elsewhere/p.pdf";
            m.scores.push_back(e);
            entries.emplace_back("pdfs/p-" + std::to_string(i) + ".pdf", "%PDF-1.4 " + std::to_string(i));
        }
        test::writeZip(archive, test::archiveOf(m, std::nullopt, entries));
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            test::TempDir target;
            AppDatabase db(openDatabaseConnection(target.path()));
            ZipBackupService service(
                db, ZipBackupServiceOptions{.appDataFolder = target.path() / "data", .temporaryFolder = target.path() / "tmp"});
            auto content = service.readBackupZip(archive);
            state.ResumeTiming();
            service.executeRestore(content.library, *content.zip, [](int, int) {}, {}, false, "Shared");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_RestoreFiles)->Arg(1'000)->Arg(5'000)->Arg(11'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A library of N one-version songs with the backup service over it.
struct SongLibrary {
    test::TempDir dir;
    AppDatabase db{openDatabaseConnection(dir.path())};
    ZipBackupService service{
        db, ZipBackupServiceOptions{.appDataFolder = dir.path() / "data", .temporaryFolder = dir.path() / "tmp"}};
    explicit SongLibrary(int songs) { bench::insertLibrary(db, kSongText, songs); }
    void removeBackups() {
        std::error_code ec;
        std::filesystem::remove_all(dir.path() / "data" / "backups", ec);
    }
};

void BM_BackupExport(benchmark::State& state) {
    SongLibrary lib(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        lib.service.exportBackup({});
        state.PauseTiming();
        lib.removeBackups();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupExport)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BackupSummary(benchmark::State& state) {
    SongLibrary lib(static_cast<int>(state.range(0)));
    const auto path = lib.service.exportBackup({}).path;
    int versions = 0;
    for (auto _ : state) versions = lib.service.getZipContentSummary(path).totalScores;
    if (versions != state.range(0)) state.SkipWithError("the summary miscounted");
}
BENCHMARK(BM_BackupSummary)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview of restoring a library's own backup into it.
void BM_BackupPreview(benchmark::State& state) {
    SongLibrary lib(static_cast<int>(state.range(0)));
    auto content = lib.service.readBackupZip(lib.service.exportBackup({}).path);
    int identical = 0;
    for (auto _ : state) identical = lib.service.previewRestore(content.library, *content.zip, true, false).identicalScores;
    if (identical != state.range(0)) state.SkipWithError("the preview miscounted");
}
BENCHMARK(BM_BackupPreview)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A library's backup restored into an empty library.
void BM_BackupRestoreSongs(benchmark::State& state) {
    SongLibrary lib(static_cast<int>(state.range(0)));
    const auto path = lib.service.exportBackup({}).path;
    for (auto _ : state) {
        state.PauseTiming();
        {
            test::TempDir target;
            AppDatabase db(openDatabaseConnection(target.path()));
            ZipBackupService service(
                db, ZipBackupServiceOptions{.appDataFolder = target.path() / "data", .temporaryFolder = target.path() / "tmp"});
            auto content = service.readBackupZip(path);
            state.ResumeTiming();
            service.executeRestore(content.library, *content.zip, [](int, int) {}, {}, false, "Shared");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupRestoreSongs)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The longest a screen's query (a page of the library list) waits on the
// database worker while a backup of 10,000 songs is made beside it. The
// reported time is that longest wait.
void BM_ScreenQueryDuringExport(benchmark::State& state) {
    SongLibrary lib(10'000);
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread exporter([&] {
            lib.service.exportBackup({});
            done = true;
        });
        std::chrono::nanoseconds longest{0};
        int queries = 0;
        while (!done) {
            const auto start = std::chrono::steady_clock::now();
            lib.db.run([](DatabaseSession& s) {
                return s.select("SELECT uuid, title FROM songs WHERE deleted_at IS NULL ORDER BY title LIMIT 50").size();
            }).get();
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
            ++queries;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        exporter.join();
        state.SetIterationTime(std::chrono::duration<double>(longest).count());
        state.counters["queries"] = queries;
        lib.removeBackups();
    }
}
BENCHMARK(BM_ScreenQueryDuringExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace bramet
