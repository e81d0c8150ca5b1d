// Sharing a setlist and adding songs to one: the ChordPro zip of a 100-song
// setlist, written off the main thread as the share sheet does; and the
// add-to-setlist sheet over 500 setlists, from building it to its first
// painted frame (the setlists already loaded, as they are in the app). The
// sheet needs a display (run under xvfb-run); skipped without one.

#include <benchmark/benchmark.h>
#include <gtkmm/offscreenwindow.h>

#include <memory>

#include "bench_gtk.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/data/services/zip_chordpro_export_service.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/setlists/presentation/providers/setlists_provider.hpp"
#include "features/setlists/presentation/widgets/add_to_setlist_bottom_sheet.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

using bench::gtkReady;

// A song of verses and a chorus, about 1.2 kB like a real one.
std::string songText(int n) {
    // The song number goes into each verse line, so no two songs share the same text.
    std::string text = "{key: G}\n{capo: 2}\n";
    for (int verse = 0; verse < 4; ++verse) {
        text += "{start_of_verse: Verse " + std::to_string(verse + 1) + "}\n";
        for (int line = 0; line < 4; ++line) {
            text += "[G]Walking down the [D]road number " + std::to_string(n) + " [Em]under the [C]rain\n";
        }
        text += "{end_of_verse}\n\n{c: Chorus}\n[C]Sing it [G]loud, [D]sing it [Em]clear\n\n";
    }
    return text;
}

struct Library {
    // Owns the folder on disk, so the database files last as long as this object.
    std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
    std::string setlistUuid;
};

const Library& library() {
    // Both cases open their own database on this one library, so its contents must stay as built
    // here. The connection used for filling closes when the lambda ends.
    static const auto lib = [] {
        auto out = std::make_unique<Library>();
        AppDatabase db(openDatabaseConnection(out->dir->path()));
        const std::string stamp = dateTimeToSql(DateTime::nowUtc());
        db.transaction([&](DatabaseSession& s) {
              std::vector<std::string> versions;
              for (int i = 0; i < 100; ++i) {
                  const std::string n = std::to_string(i);
                  s.execute("INSERT INTO songs (uuid, title, artist, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                            {"song" + n, "Song " + n, "Band " + std::to_string(i % 7), stamp, stamp});
                  // The song's row id has to be read straight after its own insert, because the
                  // next insert replaces it.
                  s.execute("INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, musical_key, "
                            "duration_sec, created_at, updated_at) VALUES (?, ?, 'text', ?, 'G', 240, ?, ?)",
                            {"v" + n, s.lastInsertRowId(), songText(i), stamp, stamp});
                  versions.push_back("v" + n);
              }
              const auto now = DateTime::nowLocal();
              // One set holding all 100 versions, which is the count the zip case checks for.
              out->setlistUuid = SqliteSetlistRepository::createWithSetsIn(s, "Long night", {}, {versions}, 900, now).uuid;
              // With the long setlist these make 500.
              for (int i = 0; i < 499; ++i) {
                  auto other = SqliteSetlistRepository::createIn(s, "Gig " + std::to_string(i), {}, now);
                  // Versions repeat every 100 setlists: v1 goes into Gig 1, 101, 201, 301 and 401,
                  // besides the long setlist.
                  SqliteSetlistRepository::appendScoreIn(s, other.uuid, versions[i % versions.size()], now);
              }
          })
            .get();
        return out;
    }();
    return *lib;
}

void BM_SetlistChordProZip100Songs(benchmark::State& state) {
    const auto& lib = library();
    AppDatabase db(openDatabaseConnection(lib.dir->path()));
    // The exporter gets a temporary folder apart from the library's, and it is removed when the
    // case ends.
    test::TempDir temp;
    ZipChordProExportService exporter(db, {.temporaryFolder = temp.path()});
    const VersionNames names{"Bass", "Ukulele", "PDF", "Tabs", "Chords"};
    for (auto _ : state) {
        auto result = exporter.exportSetlist(lib.setlistUuid, names);
        // Keeps an incomplete export from passing as a fast one.
        if (result.textCount != 100) state.SkipWithError("the zip lacks songs");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SetlistChordProZip100Songs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddToSetlistSheet500SetlistsFirstFrame(benchmark::State& state) {
    if (!gtkReady()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto db = std::make_shared<AppDatabase>(openDatabaseConnection(library().dir->path()));
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db)}};
    // Tests the condition before each turn of the main loop, so one that already holds costs no
    // wait. False means the turns ran out.
    auto spinUntil = [](auto done) {
        for (int spins = 0; spins < 2'000'000; ++spins) {
            if (done()) return true;
            g_main_context_iteration(nullptr, TRUE);
        }
        return false;
    };
    auto& setlists = scope.get(setlistsProvider);
    auto& summaries = scope.get(setlistSummariesProvider);
    // Both providers must hold data before the timed loop, or the first sheet would pay for
    // reading the database.
    if (!spinUntil([&] { return setlists.value().hasData() && summaries.value().hasData(); })) {
        state.SkipWithError("the setlists never came");
        return;
    }
    // One surface serves all passes, which keeps its allocation out of the timing.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 480, 860);
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_size_request(480, 860);
        // The close callback is empty, as nothing here presents or dismisses the sheet.
        auto sheet = std::make_shared<Sheet<bool>>([] {});
        auto* view = Gtk::make_managed<AddToSetlistBottomSheet>(scope, sheet, std::vector<std::string>{"v1"});
        window.add(*view);
        window.show_all();
        // No main loop turn has run since the sheet was built, so its rows must come from the data
        // already loaded.
        if (view->rows().empty()) state.SkipWithError("no setlist listed");
        // The widgets need their sizes before the direct draw below, which does not wait for the
        // frame clock.
        window.check_resize();
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(view->gobj()), cr->cobj());
        surface->flush();
        // Taking the sheet down and running what it left on the main loop is not part of opening
        // it, but must finish before the next pass.
        state.PauseTiming();
        window.remove();
        bench::drainMainLoop();
        state.ResumeTiming();
    }
}
// The count is fixed because the untimed teardown adds to each pass, and a count chosen from timed
// work alone would not allow for it.
BENCHMARK(BM_AddToSetlistSheet500SetlistsFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace bramet
