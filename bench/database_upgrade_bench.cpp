// Opening a version 1 library of 10,000 songs: all 30 upgrade steps, with
// the table rebuilds, the split of scores into songs and the data steps that
// read every text (search text, directives, tab flag, keys, listen lines).
// It runs once in the life of a file, at start-up, behind the start screen:
// seconds are acceptable, minutes are not.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench_data.hpp"
#include "core/data/database/app_database.hpp"
#include "core/data/database/sql_value.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/legacy_library.hpp"  // the test builder of old files

namespace {

namespace fs = std::filesystem;
using namespace bramet;

constexpr int kSongs = 10'000;

// The version 1 file, built once per process and copied for each run.
const fs::path& templateFile() {
    static const fs::path path = [] {
        fs::path dir = fs::temp_directory_path() / ("bramet-upgrade-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::path file = dir / "template.sqlite";
        fs::remove(file);
        test::RawFile raw(file);
        test::createLegacySchema(raw, 1);
        const std::string song = bramet::bench::benchSongText();
        raw.exec("BEGIN");
        raw.exec("INSERT INTO tags (id, uuid, name, color_index) VALUES (1, 't1', 'Rock', 0)");
        for (int i = 1; i <= kSongs; ++i) {
            std::string text = song;
            if (i % 10 == 0) text += "\n{start_of_tab}\ne|--0--|\n{end_of_tab}\n";
            if (i % 7 == 0) text = "{duration: 3:20}\n{capo: 2}\n" + text;
            raw.exec(
                "INSERT INTO scores (id, uuid, title, artist, musical_key, content_type, text_raw_chord_pro, "
                "created_at, updated_at) VALUES (?, ?, ?, 'Artist', ?, 'chordPro', ?, "
                "'2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z')",
                {std::int64_t{i}, "uuid-" + std::to_string(i), "Song " + std::to_string(i),
                 std::string(i % 3 == 0 ? "A" : "G"), text});
            if (i % 5 == 0) raw.exec("INSERT INTO score_tags (score_id, tag_id) VALUES (?, 1)", {std::int64_t{i}});
        }
        raw.exec("COMMIT");
        return file;
    }();
    return path;
}

void BM_UpgradeVersion1LibraryOf10000Songs(benchmark::State& state) {
    const fs::path& source = templateFile();
    fs::path dir = source.parent_path() / "run";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(source, databaseFile(dir));
        state.ResumeTiming();
        {
            AppDatabase db(openDatabaseConnection(dir));
            db.run([](DatabaseSession& s) { return s.select("SELECT * FROM app_settings").size(); }).get();
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_UpgradeVersion1LibraryOf10000Songs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
