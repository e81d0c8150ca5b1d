// Opening a song in a library of 10,000 songs, from the tap to its first
// painted frame: the version read by id on the database worker, the sheet
// derived, laid out with Pango at 1280 px and its first 720 px painted.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <optional>
#include <string>

#include "bench_await.hpp"
#include "bench_canvas.hpp"
#include "bench_data.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/date_time_codec.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/viewer/presentation/layout/chordpro_sheet_layout.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

// Every version holds the 62-line bench song, so any of them is a real open.
struct SongLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SqliteScoreRepository> repo;

    SongLibrary() {
        db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
        repo = std::make_unique<SqliteScoreRepository>(*db);
        std::string now = dateTimeToSql(DateTime::nowUtc());
        std::string text = bench::benchSongText();
        db->transaction([now, text](DatabaseSession& s) {
              for (int i = 0; i < 10'000; ++i) {
                  s.execute("INSERT INTO songs (uuid, title, artist, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                            {"s" + std::to_string(i), "Title " + std::to_string(i), "Band " + std::to_string(i % 500),
                             now, now});
                  s.execute(
                      "INSERT INTO scores (uuid, song_id, content_type, text_raw_chord_pro, search_text, "
                      "musical_key, created_at, updated_at) VALUES (?, ?, 'text', ?, ?, 'G', ?, ?)",
                      {"open" + std::to_string(i), s.lastInsertRowId(), text, "title " + std::to_string(i), now, now});
              }
          }).get();
    }
};

void BM_OpenSongIn10kLibraryToFirstFrame(benchmark::State& state) {
    static SongLibrary library;
    bench::BenchCanvas canvas;
    int i = 0;
    for (auto _ : state) {
        // A different song each time: nothing is warm but the fonts.
        std::string uuid = "open" + std::to_string((i++ * 7919) % 10'000);
        auto score = bench::awaitOutcome<std::optional<Score>>(
            [&](auto done) { library.repo->getScoreByIdForViewer(uuid, done); });
        auto sheet = composeSheet(*score, ViewerSettings{}, {});
        ChordProSheetInput in;
        in.composition = &sheet;
        in.header = headerInputOf(*score, sheet, {}, ViewerHeaderStyle::full, false, true, 80, SectionLanguage::english);
        in.padding = {16, 80, 16, 100};
        auto list = layoutChordProSheet(in, 1280, canvas.ctx);
        SheetTextCache texts;
        paintSheet(list, canvas.cr, canvas.palette, Rect{0, 0, 1280, 720}, &texts);
        cairo_surface_flush(canvas.surface);
    }
}
BENCHMARK(BM_OpenSongIn10kLibraryToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
