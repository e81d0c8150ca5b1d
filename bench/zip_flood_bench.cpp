// A 2.6 MB zip of 1,000 entries of 0.999 MB each once took 71 s and 2.42 GB
// to import as 268 one-megabyte "songs". Read as the import reads it (the
// file from disk, then its entries), it is refused within 5 s and 200 MiB:
// each entry is over the per-song cap and is listed without text, unread.
// "peak_rss_mib" is the process's high-water mark during the read.

#include <benchmark/benchmark.h>
#include <zip.h>

#include <fstream>
#include <string>

#include "core/data/services/folder_reader.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr int kEntries = 1'000;
constexpr std::size_t kEntryBytes = 999'000;

// Built once: libzip deflates the entries from one shared buffer.
const std::filesystem::path& floodZip() {
    static test::TempDir dir;
    static const std::filesystem::path path = [] {
        const auto file = dir.path() / "flood.zip";
        static const std::string content = [] {
            std::string text;
            while (text.size() < kEntryBytes) text += "[C]la la la [G]la la la\n";
            text.resize(kEntryBytes);
            return text;
        }();
        int error = 0;
        zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < kEntries; ++i) {
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            zip_file_add(archive, ("songs/song" + std::to_string(i) + ".cho").c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        zip_close(archive);
        return file;
    }();
    return path;
}

long highWaterKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

void BM_RefuseZipOfThousandOneMegabyteEntries(benchmark::State& state) {
    const auto& path = floodZip();
    // Forget the peak of building the zip.
    std::ofstream("/proc/self/clear_refs") << "5";
    std::size_t withText = 0;
    for (auto _ : state) {
        auto bytes = FolderReader::readRegularFile(path, FolderReader::maxZipTotalBytes);
        auto folder = bytes ? FolderReader::readZip(*bytes, "flood.zip") : std::nullopt;
        withText = 0;
        if (folder) {
            for (const auto& file : folder->files) withText += file.text ? 1 : 0;
        }
        benchmark::DoNotOptimize(folder);
    }
    state.counters["songs_with_text"] = static_cast<double>(withText);
    state.counters["peak_rss_mib"] = static_cast<double>(highWaterKib()) / 1024.0;
    state.counters["zip_mb"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_RefuseZipOfThousandOneMegabyteEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramet
