// The playlist import over a library of 10,000 songs: settling a playlist of
// 100 entries whose songs the library already has by their addresses (no
// page is requested; each entry is one lookup and one setlist append on the
// database worker), and one status change repainting its tile on a screen of
// 100 tiles. The second needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/box.h>
#include <gtkmm/offscreenwindow.h>

#include <memory>

#include "bench_data.hpp"
#include "bench_gtk.hpp"
#include "bench_library.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/providers/app_providers.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"
#include "features/ug_import/data/services/ug_web_view_service.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_controller.hpp"
#include "features/ug_import/presentation/providers/ug_playlist_import_providers.hpp"
#include "features/ug_import/presentation/providers/web_view_ug_service.hpp"
#include "features/ug_import/presentation/widgets/ug_playlist_entry_tile.hpp"
#include "l10n/app_messages.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

const std::string kTabs = "https://tabs.ultimate-guitar.com/tab/band/song-";

// No page may be asked for: every entry is known by its address.
class NoPages final : public UGWebViewService {
public:
    Task<std::string> loadAndExtract(std::string url) override {
        Completer<std::string> done;
        done.fail(std::make_exception_ptr(std::runtime_error("unexpected page load: " + url)));
        return done.task();
    }
    void cancel() override {}
};

UGPlaylist knownPlaylist() {
    UGPlaylist playlist{"Benchmark night", {}};
    for (int i = 0; i < 100; ++i) {
        playlist.entries.push_back({"Song " + std::to_string(i * 97), "Artist", "Chords", kTabs + std::to_string(i * 97),
                                    std::nullopt});
    }
    return playlist;
}

void BM_PlaylistSettledFromTheLibrary(benchmark::State& state) {
    static test::TempDir dir;
    static std::shared_ptr<AppDatabase> db;
    if (!db) {
        db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
        bench::insertLibrary(*db, "{title: Song}\n[G]Line\n");
        db->run([](DatabaseSession& s) {
              s.execute("UPDATE scores SET source_url = ? || substr(uuid, 9)", {SqlValue(std::string(kTabs))});
          }).get();
    }
    ProviderScope scope(ProviderScope::Overrides{appDatabaseProvider.overrideWithValue(db),
                                                 ugWebViewServiceProvider.overrideWithValue(std::make_shared<NoPages>()),
                                                 durationBackfillProvider.overrideWithValue(nullptr)});
    const UGPlaylist playlist = knownPlaylist();
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = makeUgPlaylistImportController(scope);
        state.ResumeTiming();
        // The read of the playlist itself is the site's: it is not timed.
        UgPlaylistImportState ready;
        ready.phase = UgPlaylistImportPhase::ready;
        ready.playlist = playlist;
        ready.statuses.assign(100, UgPlaylistItemStatus::waiting);
        ready.createSetlist = state.range(0) != 0;
        for (int i = 0; i < 100; ++i) ready.selected.insert(i);
        controller->state().set(ready);
        controller->start("Ultimate Guitar playlist");
        while (controller->current().phase == UgPlaylistImportPhase::running) g_main_context_iteration(nullptr, TRUE);
        if (controller->current().count(UgPlaylistItemStatus::inLibrary) != 100) state.SkipWithError("not settled");
    }
}
BENCHMARK(BM_PlaylistSettledFromTheLibrary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlaylistTileStatusRepaint(benchmark::State& state) {
    if (!bench::gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    AppMessages messages;
    Gtk::OffscreenWindow window;
    window.set_size_request(420, 820);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    std::vector<UgPlaylistEntryTile*> tiles;
    for (const auto& entry : knownPlaylist().entries) {
        tiles.push_back(Gtk::make_managed<UgPlaylistEntryTile>(messages, nullptr, nullptr, entry, [] {}));
        list->pack_start(*tiles.back(), Gtk::PACK_SHRINK);
    }
    window.add(*list);
    window.show_all();
    for (auto* tile : tiles) tile->show({.status = UgPlaylistItemStatus::waiting, .selected = true});
    bench::drainMainLoop();
    int turn = 0;
    for (auto _ : state) {
        // One entry moves on; the screen offers the new state to every tile.
        const int changed = turn++ % 100;
        const auto status = turn % 2 ? UgPlaylistItemStatus::importing : UgPlaylistItemStatus::imported;
        for (int i = 0; i < 100; ++i) {
            tiles[i]->show({.status = i == changed ? status : tiles[i]->look().status, .selected = true});
        }
        bench::drainMainLoop();
    }
}
BENCHMARK(BM_PlaylistTileStatusRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
