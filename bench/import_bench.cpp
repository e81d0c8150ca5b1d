// Importing a folder of 1,000 ChordPro files into a 10,000-song library, its
// preview, and reading a 50 MiB MobileSheets backup: the work of the import
// worker, timed without the main loop.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "bench_data.hpp"
#include "core/data/database/app_database.hpp"
#include "features/import/data/chordpro_batch_import.hpp"
#include "features/import/data/mobilesheets_backup_reader.hpp"
#include "features/import/data/msb_builder.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr int kLibrarySongs = 10'000;
constexpr int kFolderFiles = 1'000;

// Waits in get() for the one transaction, so the references captured by the lambda stay valid and
// callers find the library filled. A single transaction also avoids a commit for each of the
// 20,000 inserts.
void fillLibrary(AppDatabase& db, const std::string& text) {
    auto now = DateTime::nowLocal();
    db.transaction([&](DatabaseSession& s) {
          for (int i = 0; i < kLibrarySongs; ++i) {
              auto n = std::to_string(i);
              auto songId = s.insert(db.songsTable(), SongsTableCompanion::insert("song-" + n, "Song " + n, now, now));
              // The version row needs songId, so its song goes in first. The number appended to
              // the text makes each version's content different.
              s.insert(db.scoresTable(), ScoresTableCompanion::insert("version-" + n, songId, ScoreContentType::text,
                                                                      now, now)
                                             .copyWith({.textRawChordPro = text + "\n" + n}));
          }
      }).get();
}

PickedFolder folderOfSongs(const std::string& text) {
    PickedFolder folder{"Bench", {}};
    for (int i = 0; i < kFolderFiles; ++i) {
        const auto n = std::to_string(i);
        folder.files.push_back({"Folder " + std::to_string(i % 20) + "/Imported " + n + ".cho",
                                // The bench song has a title of its own: the last title wins.
                                text + "\n{title: Imported " + n + "}\n{artist: Band " + std::to_string(i % 50) +
                                    "}\nImported line " + n});
    }
    return folder;
}

// The process's CPU time in milliseconds, over all its threads.
double importBenchProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Both parts become milliseconds: 2 s and 500,000,000 ns give 2,500. The benchmark uses just
    // the difference of two readings.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Besides the wall time, `cpu_ms` is the CPU the import took over all threads
// (the wall time of a shared machine also counts waits for the disk and cores).
void BM_ImportThousandFilesIntoTenThousandSongs(benchmark::State& state) {
    const std::string text = bench::benchSongText();
    const PickedFolder folder = folderOfSongs(text);
    FolderRunRequest request{folder.files, {}, {}};
    for (const auto& f : folder.files) request.selectedPaths.insert(f.relativePath);
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a fresh library, because the import stores songs and a second run
        // would meet those of the first. Filling it stays off the clock.
        auto dir = std::make_unique<test::TempDir>();
        auto db = std::make_unique<AppDatabase>(openDatabaseConnection(dir->path()));
        fillLibrary(*db, text);
        state.ResumeTiming();
        // Read after the fill, so cpu_ms leaves the fill out just as the wall time does.
        const double cpuBefore = importBenchProcessCpuMs();
        auto result = db->run([&](DatabaseSession& s) {
                            // The keys are read inside the timed job, so their cost counts as part
                            // of the import.
                            auto keys = readLibraryKeys(s);
                            return importFolderFiles(s, request, keys, {}, &DateTime::nowLocal);
                        }).get();
        cpuMs += importBenchProcessCpuMs() - cpuBefore;
        state.PauseTiming();
        // A run that stored any other number did different work, so it is reported as an error
        // with its counts instead of a time.
        if (result.imported() != kFolderFiles) {
            state.SkipWithError(("stored " + std::to_string(result.imported()) + ", duplicates " +
                                 std::to_string(result.skippedDuplicates) + ", unreadable " +
                                 std::to_string(result.skippedUnreadable))
                                    .c_str());
            break;
        }
        // The database closes before its folder goes. Leaving by break keeps this order too, as
        // locals are destroyed in reverse.
        db.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFolderFiles);
    // kAvgIterations divides the sum by the iterations: 1,500 ms over three runs shows as 500.
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
// The fixed count limits how often the untimed fill of 10,000 songs is repeated. UseRealTime
// reports wall time, since the calling thread may spend the import waiting in get().
BENCHMARK(BM_ImportThousandFilesIntoTenThousandSongs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PreviewThousandFilesAgainstTenThousandSongs(benchmark::State& state) {
    const std::string text = bench::benchSongText();
    test::TempDir dir;
    AppDatabase db(openDatabaseConnection(dir.path()));
    fillLibrary(db, text);
    const PickedFolder folder = folderOfSongs(text);
    for (auto _ : state) {
        // Reads the keys again in each iteration, so this time covers both halves that are
        // measured separately further down.
        auto preview = db.run([&](DatabaseSession& s) { return previewFolder(s, folder, readLibraryKeys(s)); }).get();
        if (preview.songs.size() != kFolderFiles) state.SkipWithError("missing songs");
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_PreviewThousandFilesAgainstTenThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with a LinkeSoft setlist among the files: its lines are matched
// against the library's titles and artists, never its texts (kept under 300 ms).
void BM_PreviewThousandFilesWithASetlistAgainstTenThousandSongs(benchmark::State& state) {
    const std::string text = bench::benchSongText();
    test::TempDir dir;
    AppDatabase db(openDatabaseConnection(dir.path()));
    fillLibrary(db, text);
    PickedFolder folder = folderOfSongs(text);
    std::string setlist = "Saturday gig\n";
    // The titles run from "Song 0" to "Song 1443" in steps of 37. All 40 are in the library and
    // none in the folder, so matching has to go through the library.
    for (int i = 0; i < 40; ++i) setlist += "Song " + std::to_string(i * 37) + "\n";
    folder.files.push_back({"Saturday gig.lst", setlist});
    for (auto _ : state) {
        auto preview = db.run([&](DatabaseSession& s) { return previewFolder(s, folder, readLibraryKeys(s)); }).get();
        if (preview.setlists.size() != 1) state.SkipWithError("missing setlist");
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_PreviewThousandFilesWithASetlistAgainstTenThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the preview: the library's duplicate keys, read once per
// screen, and the folder's files read against an empty library.
void BM_LibraryKeysOfTenThousandSongs(benchmark::State& state) {
    const std::string text = bench::benchSongText();
    test::TempDir dir;
    AppDatabase db(openDatabaseConnection(dir.path()));
    fillLibrary(db, text);
    for (auto _ : state) {
        auto keys = db.run([](DatabaseSession& s) { return readLibraryKeys(s); }).get();
        // One key per song is expected; titles and texts each carry the song's own number.
        if (keys.size() != kLibrarySongs) state.SkipWithError("missing keys");
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_LibraryKeysOfTenThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewThousandFilesAlone(benchmark::State& state) {
    test::TempDir dir;
    AppDatabase db(openDatabaseConnection(dir.path()));
    const PickedFolder folder = folderOfSongs(bench::benchSongText());
    // With no keys and an unfilled database, the time is that of the folder's files; the database
    // is opened to give previewFolder a session.
    const LibraryKeys none;
    for (auto _ : state) {
        auto preview = db.run([&](DatabaseSession& s) { return previewFolder(s, folder, none); }).get();
        if (preview.songs.size() != kFolderFiles) state.SkipWithError("missing songs");
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_PreviewThousandFilesAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFiftyMiBMobileSheetsBackup(benchmark::State& state) {
    std::vector<std::string> statements = test::backupSchema();
    std::vector<test::MsbRecord> records;
    const std::string text = bench::benchSongText();
    // Whole copies of the bench song are added until the size reaches 500,000 bytes, so that text
    // must not be empty. 105 such records make at least 52,500,000 bytes, just above 50 MiB
    // (52,428,800); 104 at the minimum size would fall short.
    std::string big;
    while (big.size() < 500'000) big += text;
    for (int i = 1; i <= 105; ++i) {
        // The inserts follow the schema in the list because they need its tables. The same i goes
        // into the song row, the file row and the record, which ties the three together.
        statements.push_back("INSERT INTO Songs VALUES (" + std::to_string(i) + ", 'Song " + std::to_string(i) + "')");
        statements.push_back("INSERT INTO Files VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ", 'song" +
                             std::to_string(i) + ".cho', 3)");
        records.push_back({i, big});
    }
    const std::string bytes = test::msbFile(test::databaseImage(statements), records);
    test::TempDir temp;
    for (auto _ : state) {
        auto backup = MobileSheetsBackupReader::read(bytes, "bench.msb", temp.path());
        // Each record has to come back as one file, 105 in all, or the time would be that of a
        // partial read.
        if (backup.folder.files.size() != records.size()) state.SkipWithError("missing files");
        benchmark::DoNotOptimize(backup);
    }
    // Counts the whole backup, database image included, so the rate is for the complete input.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadFiftyMiBMobileSheetsBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
