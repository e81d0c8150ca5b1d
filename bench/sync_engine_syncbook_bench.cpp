// The sync bookkeeping on a shadow of 50,000 rows (10,000 songs, a PDF or a
// text version each and a second text version for half, covers on a tenth,
// a tag link each, 500 setlists of about 29 items), run on the database
// worker of a library file on disk: replacing the shadow (every row
// changed, 30 % changed, none changed), saving 500 changed rows,
// loading it, collecting the alive blob keys and joining the state file;
// and hashing a 100 MB PDF through the blob store next to a bare read of the
// same file. "peak_growth_kib" is the process's high-water mark during the
// hashing above what it held before; "text_mb" the size of the joined file
// and "buffer_mb" the buffer it was built in; "worker_cpu_ms" the database
// worker's CPU time per iteration (the figure to read on a busy machine).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

constexpr std::int64_t kBookStart = 1'700'000'000'000;

std::string bookUuid(const char* prefix, int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-8%03x-%012x", static_cast<unsigned>(n * 2654435761u),
                  static_cast<unsigned>(n & 0xffff), static_cast<unsigned>(n % 4096),
                  static_cast<unsigned>((n * 7) % 4096), static_cast<unsigned>(n));
    return std::string(prefix) + buf;
}

struct BookRows {
    std::int64_t millis = kBookStart;
    int counter = 0;
    HlcNode node = std::make_shared<const std::string>("6f1c2a9e-desk-top0-a0e2-9c5d71b8f304");
    std::vector<SyncState::Entry> rows;

    Hlc stamp() {
        if (++counter > Hlc::kMaxCounter) {
            counter = 0;
            ++millis;
        }
        return Hlc(millis, counter, node);
    }
    void add(const char* kind, std::string uuid, std::vector<std::pair<std::string, JsonValue>> values,
             std::vector<ContentHead> heads = {}) {
        std::vector<SyncRow::Field> fields;
        for (auto& [name, value] : values) fields.emplace_back(std::move(name), Reg(std::move(value), stamp()));
        rows.emplace_back(RowId(kind, std::move(uuid)), std::make_shared<const SyncRow>(std::move(fields), std::move(heads)));
    }
    std::string notes;
    void version(const std::string& song, const std::string& uuid, const std::string& type, const std::string& key) {
        const Hlc h = stamp();
        add("score", uuid,
            {{"song", song}, {"versionLabel", "Original"}, {"musicalKey", "G"}, {"bpm", 96}, {"contentType", type},
             {"sourceUrl", nullptr}, {"pdfRemoteUrl", nullptr}, {"instrument", "guitar"}, {"durationSec", 215},
             {"timeSignature", "4/4"}, {"notes", notes.empty() ? JsonValue() : JsonValue(notes)}, {"createdAt", "2024-05-01T10:00:00.000Z"},
             {"transposeOffset", 0}, {"capo", 0}, {"playBpm", 96.5}, {"preferredAccidentals", nullptr},
             {"chordNotation", nullptr}},
            {ContentHead(newRev(key, h, uuid), key, {}, h)});
    }
};

// `edit` goes into every version's notes: two editions differ in 15,000 rows.
SyncState bookLibrary(const std::string& edit = {}) {
    BookRows b;
    b.notes = edit;
    for (int t = 0; t < 50; ++t) b.add("tag", bookUuid("t", t), {{"name", "Tag " + std::to_string(t)}, {"colorIndex", t % 12}});
    for (int s = 0; s < 10'000; ++s) {
        const std::string song = bookUuid("s", s);
        b.add("song", song,
              {{"title", "Song number " + std::to_string(s)}, {"artist", "Artist " + std::to_string(s % 700)},
               {"collection", "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21"}, {"bookletNumber", s}, {"rightsSociety", nullptr},
               {"ccli", nullptr}, {"cover", s % 10 == 0 ? JsonValue(contentHash("cover " + std::to_string(s))) : JsonValue()},
               {"createdAt", "2024-05-01T10:00:00.000Z"}});
        const bool pdf = s % 4 == 0;
        b.version(song, bookUuid("a", s), pdf ? "pdf" : "text", contentHash("content a " + std::to_string(s)));
        if (s % 2 == 0) b.version(song, bookUuid("b", s), "text", contentHash("content b " + std::to_string(s)));
        b.add("song_tag", bookUuid("l", s), {{"song", song}, {"tag", bookUuid("t", s % 50)}});
    }
    int item = 0;
    for (int l = 0; l < 500; ++l) {
        const std::string setlist = bookUuid("p", l);
        std::vector<JsonValue> items;
        const int count = l < 450 ? 29 : 28;
        const std::size_t at = b.rows.size();
        for (int k = 0; k < count; ++k, ++item) {
            const std::string uuid = bookUuid("i", item);
            items.emplace_back(uuid);
            b.add("setlist_item", uuid,
                  {{"setlist", setlist}, {"score", bookUuid("a", (item * 37) % 10'000)}, {"transposition", 0},
                   {"capo", nullptr}, {"bpm", nullptr}, {"notes", nullptr}, {"preferredAccidentals", nullptr},
                   {"kind", nullptr}, {"label", nullptr}, {"durationSec", nullptr}});
        }
        b.add("setlist", setlist,
              {{"name", "Setlist " + std::to_string(l)}, {"description", nullptr}, {"date", "2024-05-01T10:00:00.000Z"},
               {"isArchived", false}, {"venue", nullptr}, {"lyricsOnly", false}, {"cover", nullptr},
               {"collection", "2b6a1c8e-5f0d-4c3a-9e7b-0d1e6f4a7c21"}, {"createdAt", "2024-05-01T10:00:00.000Z"},
               {"items", JsonValue::list(std::move(items))}});
        std::rotate(b.rows.begin() + static_cast<std::ptrdiff_t>(at), b.rows.end() - 1, b.rows.end());
    }
    return SyncState(std::move(b.rows));
}

const SyncState& bookState() {
    static const SyncState state = bookLibrary();
    return state;
}

long bookProcKib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// CPU time of the calling thread (the database worker's, inside a job).
double bookThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs `work` on the worker and adds the worker's CPU time to `cpuMs`.
template <typename F>
auto bookOnWorker(AppDatabase& db, double& cpuMs, F&& work) {
    return db.run([&](DatabaseSession& s) {
                 const double before = bookThreadCpuMs();
                 if constexpr (std::is_void_v<decltype(work(s))>) {
                     work(s);
                     cpuMs += bookThreadCpuMs() - before;
                 } else {
                     auto result = work(s);
                     cpuMs += bookThreadCpuMs() - before;
                     return result;
                 }
             })
        .get();
}

// Restarts the high-water mark at the present resident size.
long bookResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return bookProcKib("VmRSS");
}

// A library file holding the shadow, kept for the whole run.
struct BookLibrary {
    test::TempDir dir;
    std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(openDatabaseConnection(dir.path()));
    SyncShadowStore store{*db};
    BookLibrary() {
        db->run([this](DatabaseSession& s) { store.replaceAll(s, bookState()); }).get();
    }
};

BookLibrary& bookLibraryFile() {
    static BookLibrary library;
    return library;
}

// Every row of the shadow differs from the stored one: each is written.
void BM_SyncShadowReplaceAllEveryRowChanged(benchmark::State& state) {
    BookLibrary& lib = bookLibraryFile();
    static const SyncState other = [] {
        // The same library with every row stamped anew.
        BookRows stamps;
        stamps.millis += 1'000'000;
        std::vector<SyncState::Entry> rows;
        for (const auto& [id, row] : bookState().rows()) {
            std::vector<SyncRow::Field> fields;
            for (const auto& [name, reg] : row->fields()) fields.emplace_back(name, Reg(reg.value(), stamps.stamp()));
            rows.emplace_back(id, std::make_shared<const SyncRow>(std::move(fields), row->heads()));
        }
        return SyncState(std::move(rows));
    }();
    int round = 0;
    double cpu = 0;
    for (auto _ : state) {
        const SyncState& next = ++round % 2 == 1 ? other : bookState();
        bookOnWorker(*lib.db, cpu, [&](DatabaseSession& s) { lib.store.replaceAll(s, next); });
    }
    lib.db->run([&](DatabaseSession& s) { lib.store.replaceAll(s, bookState()); }).get();
    state.counters["rows"] = static_cast<double>(other.size());
    state.counters["worker_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncShadowReplaceAllEveryRowChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// A full pass that changed the notes of every version (30 % of the rows).
void BM_SyncShadowReplaceAllThirtyPercentChanged(benchmark::State& state) {
    BookLibrary& lib = bookLibraryFile();
    static const SyncState edited = bookLibrary("edited");
    int round = 0;
    double cpu = 0;
    for (auto _ : state) {
        const SyncState& next = ++round % 2 == 1 ? edited : bookState();
        bookOnWorker(*lib.db, cpu, [&](DatabaseSession& s) { lib.store.replaceAll(s, next); });
    }
    lib.db->run([&](DatabaseSession& s) { lib.store.replaceAll(s, bookState()); }).get();
    state.counters["worker_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncShadowReplaceAllThirtyPercentChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// A full pass that found nothing new: every row only takes the new number.
void BM_SyncShadowReplaceAllNothingChanged(benchmark::State& state) {
    BookLibrary& lib = bookLibraryFile();
    double cpu = 0;
    for (auto _ : state) bookOnWorker(*lib.db, cpu, [&](DatabaseSession& s) { lib.store.replaceAll(s, bookState()); });
    state.counters["worker_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncShadowReplaceAllNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_SyncShadowSaveFiveHundredRows(benchmark::State& state) {
    BookLibrary& lib = bookLibraryFile();
    // 500 rows spread over the shadow, edited anew before each save.
    std::vector<RowId> ids;
    const auto& rows = bookState().rows();
    for (std::size_t k = 0; k < rows.size() && ids.size() < 500; k += rows.size() / 500) ids.push_back(rows[k].first);
    int round = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SyncRowMap changed;
        ++round;
        for (const RowId& id : ids) {
            const SyncRowPtr& row = *bookState().find(id);
            changed.insertOrAssign(id, std::make_shared<const SyncRow>(row->withField(
                                           "notes", Reg("edit " + std::to_string(round), Hlc(kBookStart + 90'000 + round, 0, "dev")))));
        }
        state.ResumeTiming();
        bookOnWorker(*lib.db, cpu, [&](DatabaseSession& s) { lib.store.saveRows(s, changed); });
    }
    state.counters["worker_cpu_ms"] = cpu / static_cast<double>(state.iterations());
    // Leave the shadow as the other cases expect it.
    lib.db->run([&](DatabaseSession& s) { lib.store.replaceAll(s, bookState()); }).get();
}
BENCHMARK(BM_SyncShadowSaveFiveHundredRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_SyncShadowLoadAllFiftyThousandRows(benchmark::State& state) {
    BookLibrary& lib = bookLibraryFile();
    std::size_t n = 0;
    double cpu = 0;
    for (auto _ : state) {
        const SyncState loaded = bookOnWorker(*lib.db, cpu, [&](DatabaseSession& s) { return lib.store.loadAll(s); });
        n = loaded.size();
    }
    state.counters["rows"] = static_cast<double>(n);
    state.counters["worker_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncShadowLoadAllFiftyThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SyncShadowAliveBlobHashes(benchmark::State& state) {
    BookLibrary& lib = bookLibraryFile();
    std::size_t n = 0;
    double cpu = 0;
    for (auto _ : state) {
        const auto keys = bookOnWorker(*lib.db, cpu, [&](DatabaseSession& s) { return lib.store.aliveBlobHashes(s); });
        n = keys.size();
    }
    state.counters["keys"] = static_cast<double>(n);
    state.counters["worker_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncShadowAliveBlobHashes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_SyncShadowAssembleText(benchmark::State& state) {
    BookLibrary& lib = bookLibraryFile();
    const SyncDeviceInfo device("Laptop", SyncDeviceKind::computer);
    std::size_t size = 0;
    std::size_t capacity = 0;
    double cpu = 0;
    for (auto _ : state) {
        const std::string text =
            bookOnWorker(*lib.db, cpu, [&](DatabaseSession& s) { return lib.store.assembleText(s, device); });
        size = text.size();
        capacity = text.capacity();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["text_mb"] = static_cast<double>(size) / 1e6;
    // The one buffer the text was joined in: equal to the text when it never
    // had to grow (and be copied) on the way.
    state.counters["buffer_mb"] = static_cast<double>(capacity) / 1e6;
    state.counters["worker_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SyncShadowAssembleText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

const std::filesystem::path& bookPdf() {
    static test::TempDir dir;
    static const std::filesystem::path path = [] {
        const auto p = dir.path() / "big.pdf";
        std::ofstream out(p, std::ios::binary);
        std::string chunk(1 << 20, '\0');
        for (int mb = 0; mb < 100; ++mb) {
            for (std::size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<char>((k * 131 + mb) % 251);
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
        return p;
    }();
    return path;
}

void BM_SyncBlobHashOfFileHundredMegabytes(benchmark::State& state) {
    const auto& pdf = bookPdf();
    long growth = 0;
    for (auto _ : state) {
        // A new store each time: the key is computed, not taken from the cache.
        FileBlobStore store(pdf.parent_path() / "sync_blobs", {});
        const long before = bookResetPeak();
        benchmark::DoNotOptimize(store.hashOfFile(pdf));
        growth = std::max(growth, bookProcKib("VmHWM") - before);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(pdf)));
    state.counters["peak_growth_kib"] = static_cast<double>(growth);
}
BENCHMARK(BM_SyncBlobHashOfFileHundredMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same file read through the same size of buffer without a digest: the
// speed the disk (here its page cache) gives.
void BM_SyncBlobBareReadHundredMegabytes(benchmark::State& state) {
    const auto& pdf = bookPdf();
    std::string buffer(64 * 1024, '\0');
    for (auto _ : state) {
        const int fd = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
        while (::read(fd, buffer.data(), buffer.size()) > 0) benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(pdf)));
}
BENCHMARK(BM_SyncBlobBareReadHundredMegabytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SyncBlobHashOfFileCached(benchmark::State& state) {
    const auto& pdf = bookPdf();
    FileBlobStore store(pdf.parent_path() / "sync_blobs", {});
    store.hashOfFile(pdf);
    for (auto _ : state) benchmark::DoNotOptimize(store.hashOfFile(pdf));
}
BENCHMARK(BM_SyncBlobHashOfFileCached)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramet
