// The setlist folders: the folder bar's counts and chips with 50 folders over
// 1,000 setlists (the pure model, and the bar rebuilding its chips on a
// filter change), and one save of the folder edit screen with 200 members.
// The widget case needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/offscreenwindow.h>

#include <memory>

#include "bench_await.hpp"
#include "bench_gtk.hpp"
#include "core/data/database/app_database.hpp"
#include "core/providers/app_providers.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/domain/setlist_folders.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/providers/setlists_view_providers.hpp"
#include "features/setlists/presentation/widgets/setlist_folder_bar.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// The first two cases use the same names and the same tagging rule, once as plain vectors for the
// model and once as rows in a temporary database for the widget. The stored library is built once
// and then only read, while the save case fills a database of its own because it writes. In the
// widget case the folders must reach the bar through the main loop before timing starts, and the
// bar must go before the provider scope it was built on.
constexpr int kFolders = 50;
constexpr int kSetlists = 1'000;

std::string folderName(int i) { return "Folder " + std::to_string(i); }

// Every setlist in two folders; one in ten archived.
std::vector<Setlist> setlistsInFolders() {
    std::vector<Setlist> out;
    for (int i = 0; i < kSetlists; ++i) {
        // Setlist 3 gets Folder 3 and Folder 21. At multiples of 25 both formulas agree, so
        // setlist 25 names Folder 25 twice.
        out.push_back(Setlist{.uuid = "s" + std::to_string(i),
                              .name = "Setlist " + std::to_string(i),
                              .isArchived = i % 10 == 0,
                              .tags = {folderName(i % kFolders), folderName((i * 7) % kFolders)}});
    }
    return out;
}

std::vector<SetlistTag> folderList() {
    std::vector<SetlistTag> out;
    for (int i = 0; i < kFolders; ++i) out.push_back(SetlistTag{.uuid = "t" + std::to_string(i), .name = folderName(i), .sortOrder = i});
    return out;
}

void BM_FolderBarModel50Folders1000Setlists(benchmark::State& state) {
    const auto setlists = setlistsInFolders();
    const auto folders = folderList();
    for (auto _ : state) {
        // Folder 3 holds 40 setlists: the 20 whose number ends at 3 modulo 50, and the 20 at 29,
        // since 29 * 7 = 203 leaves 3. None of them is archived.
        benchmark::DoNotOptimize(folderBarModel(SetlistFilter::inFolder(folderName(3)), &setlists, setlists, folders));
    }
}
BENCHMARK(BM_FolderBarModel50Folders1000Setlists)->Unit(benchmark::kMicrosecond);

const test::TempDir& folderLibrary() {
    // Built on first use and kept until exit, as the library may call a benchmark function several
    // times to settle its iteration count. The database object used for filling closes when the
    // lambda returns.
    static const auto folder = [] {
        auto dir = std::make_unique<test::TempDir>();
        AppDatabase db(openDatabaseConnection(dir->path()));
        db.transaction([&](DatabaseSession& s) {
              for (int l = 0; l < kSetlists; ++l) {
                  SqliteSetlistRepository::createWithSetsIn(
                      s, "Setlist " + std::to_string(l),
                      {.tags = {folderName(l % kFolders), folderName((l * 7) % kFolders)}}, {}, 900, DateTime::nowLocal());
              }
          })
            .get();
        return dir;
    }();
    return *folder;
}

void BM_FolderBarRebuildOnAFilterChange(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto db = std::make_shared<AppDatabase>(openDatabaseConnection(folderLibrary().path()));
    // Held by pointer so that it can be reset after the window's block has ended.
    auto scope = std::make_unique<ProviderScope>(ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db)});
    {
        Gtk::OffscreenWindow window;
        auto* bar = Gtk::make_managed<SetlistFolderBar>(*scope);
        window.add(*bar);
        window.show_all();
        // The folders arrive through the main loop, so it is turned until the model has all 50;
        // the cap limits the number of turns.
        for (int spins = 0; spins < 2'000'000 && bar->model().folders.size() < kFolders; ++spins) {
            g_main_context_iteration(nullptr, TRUE);
        }
        if (bar->model().folders.size() < kFolders) {
            state.SkipWithError("the folders never came");
        } else {
            auto& filter = scope->get(setlistFilterProvider);
            // Counts up before use: Folder 1 comes first, and the 50th change wraps to Folder 0,
            // so no two changes in a row set the same filter.
            int i = 0;
            for (auto _ : state) {
                // Each change rebuilds the counts and every chip.
                filter.set(SetlistFilter::inFolder(folderName(++i % kFolders)));
                // Runs the pending layout inside the timed pass, since no main loop turn does it
                // here.
                window.check_resize();
            }
        }
        window.remove();
    }
    scope.reset();
    bench::drainMainLoop();
}
BENCHMARK(BM_FolderBarRebuildOnAFilterChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FolderSaveWith200Members(benchmark::State& state) {
    test::TempDir dir;
    AppDatabase db(openDatabaseConnection(dir.path()));
    SqliteSetlistRepository repository(db);
    std::vector<std::string> uuids;
    for (int i = 0; i < 400; ++i) {
        uuids.push_back(bench::awaitOutcome<Setlist>([&](auto done) {
                            repository.createSetlist("Setlist " + std::to_string(i), {}, done);
                        }).uuid);
    }
    // Members 0 to 199 against 100 to 299: 100 to 199 stay in both, and 300 to 399 are offered but
    // never chosen.
    const std::vector<std::string> first(uuids.begin(), uuids.begin() + 200);
    const std::vector<std::string> second(uuids.begin() + 100, uuids.begin() + 300);
    bool flip = false;
    for (auto _ : state) {
        // Alternate halves, so every save moves 100 setlists in and 100 out.
        flip = !flip;
        bench::awaitOutcome<std::monostate>([&](auto done) {
            repository.saveFolder({.storedName = "Weddings", .name = "Weddings", .iconName = flip ? "favorite" : "star",
                                   .members = flip ? first : second, .offered = uuids},
                                  done);
        });
    }
}
BENCHMARK(BM_FolderSaveWith200Members)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
