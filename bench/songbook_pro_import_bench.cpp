// The SongBook Pro import at the size of a big backup: reading, checking
// and mapping a 50 MiB backup of 2,000 songs (200 of them PDFs), as the
// worker does it; and importing 1,000 of its songs into an empty library
// through the restore, timed from the request to the answer on the main
// loop, with the longest turn of the main loop meanwhile ("max_main_stall_ms").

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/data/database_test_support.hpp"
#include "core/utils/serial_worker.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/import/application/songbook_pro_import_service.hpp"
#include "features/import/data/songbook_pro_backup_reader.hpp"
#include "sbp_backup_writer.hpp"

namespace bramet {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// 1,800 text songs and 200 PDFs of 250 KiB: about 50 MiB.
const std::string& bigBackup() {
    static const std::string bytes = [] {
        json songs = json::array();
        std::vector<sbp::ZipEntry> pdfs;
        std::string pdf = sbp::tinyPdf("Bench");
        pdf.resize(250 * 1024, '\n');
        for (int i = 0; i < 2000; ++i) {
            const auto n = std::to_string(i);
            json song{{"Id", i + 1}, {"name", "Song " + n}, {"author", "Band " + std::to_string(i % 80)},
                      {"_tags", json::array({"Tag " + std::to_string(i % 30)})}, {"KeyShift", i % 5}};
            if (i % 10 == 0) {
                pdf.replace(pdf.size() - n.size(), n.size(), n);  // each PDF its own bytes
                song.update({{"type", 2}, {"content", n + ".pdf"}, {"hash", sbp::md5Hex(pdf)}});
                pdfs.push_back({"pdf/" + n + ".pdf", pdf});
            } else {
                std::string text = "{title: Song " + n + "}\n";
                for (int line = 0; line < 12; ++line) text += "[C]Words of line " + std::to_string(line) + " [G]go [Am]on\n";
                text += "Listen: https://youtu.be/v" + n + " capo 2\n";
                song.update({{"type", 1}, {"content", text}});
            }
            songs.push_back(std::move(song));
        }
        json sets = json::array();
        for (int s = 0; s < 20; ++s) {
            json contents = json::array();
            for (int k = 0; k < 15; ++k) contents.push_back(json{{"SongId", s * 50 + k + 1}});
            sets.push_back(json{{"details", {{"Id", s + 1}, {"name", "Set " + std::to_string(s)}}}, {"contents", contents}});
        }
        return sbp::backup(sbp::dataFileText(json{{"songs", songs}, {"sets", sets}}), true, pdfs);
    }();
    return bytes;
}

void BM_SongbookProReadAndMap2000Songs(benchmark::State& state) {
    const auto& bytes = bigBackup();
    SongbookProBackupReader reader;
    for (auto _ : state) {
        auto bundle = reader.readBytes(bytes);
        benchmark::DoNotOptimize(bundle);
    }
    state.counters["MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_SongbookProReadAndMap2000Songs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SongbookProImport1000Songs(benchmark::State& state) {
    const auto bundle = SongbookProBackupReader().readBytes(bigBackup());
    std::set<std::string> chosen;
    for (std::size_t i = 0; i < 1000; ++i) chosen.insert(bundle.manifest.scores[i].uuid);
    std::set<std::string> setlists;
    for (const auto& s : bundle.manifest.setlists) setlists.insert(s.uuid);
    const auto cut = bundle.only(chosen, setlists);
    double maxStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir dir;
        test::LibraryFile library;
        auto db = library.openMain();
        ZipBackupService backups(*db, {.appDataFolder = dir.path() / "data", .temporaryFolder = dir.path() / "tmp"});
        auto worker = std::make_shared<ThreadSerialWorker>();
        SongbookProImportService service({.importer = nullptr,
                                          .backups = std::shared_ptr<BackupService>(&backups, [](BackupService*) {}),
                                          .database = db.get(),
                                          .holds = nullptr,
                                          .post = [worker](std::function<void()> job) { worker->post(std::move(job)); }});
        state.ResumeTiming();
        bool done = false;
        service.execute(cut, {}, {}, {}, "From SongbookPro", [&](Outcome<std::monostate> outcome) {
            if (!outcome.ok()) state.SkipWithError(outcome.errorMessage().c_str());
            done = true;
        });
        while (!done) {
            // Only turns that ran something count: a gap of an idle loop is the
            // machine's scheduling, not work on the main thread.
            const auto start = Clock::now();
            if (g_main_context_iteration(nullptr, FALSE)) {
                maxStall = std::max(maxStall, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            } else {
                g_usleep(500);  // leave the cores to the import's threads
            }
        }
        state.PauseTiming();
        worker.reset();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["max_main_stall_ms"] = maxStall;
}
BENCHMARK(BM_SongbookProImport1000Songs)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace bramet
