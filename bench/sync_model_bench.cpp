// The sync model over a library of 10,000 songs with two versions each,
// tags and 500 setlists of about 30 items (50,000 rows): merge of two states
// that differ in 5 % of their rows, writing a state file from the rows'
// texts, and reading it back. Both sides of the merge are read from text, as
// in a sync run (the local shadow and a downloaded file share no rows).
// "peak_growth_mib" is the process's high-water mark during the read above
// what it held before (the text itself, "file_mb", and the bench's states).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <numeric>
#include <random>
#include <string>

#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_editor.hpp"
#include "features/sync/domain/sync_state_codec.hpp"

namespace bramet {
namespace {

// Fixed, so that each run builds the same stamps. benchRemote sets its clock relative to it, so
// the two must move together.
constexpr std::int64_t kBenchStart = 1'700'000'000'000;

// Makes a repeatable id from a prefix and a number. The last group is n itself, so ids with one
// prefix never collide; the multiplied first group scatters them, so that text order is not the
// order of creation. For n = 1 the part after the prefix is 9e3779b1-0001-4001-8007-000000000001.
std::string benchUuid(const char* prefix, int n) {
    char buf[40];
    // The product is unsigned and wraps at 32 bits by design. The text is 36 characters, so the
    // buffer of 40 also holds the terminator.
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-8%03x-%012x", static_cast<unsigned>(n * 2654435761u),
                  static_cast<unsigned>(n & 0xffff), static_cast<unsigned>(n % 4096),
                  static_cast<unsigned>((n * 7) % 4096), static_cast<unsigned>(n));
    return std::string(prefix) + buf;
}

// Makes rows whose registers each carry a stamp of their own. One maker has to serve the whole
// library: a second one would start again at the same time and counter and repeat stamps.
struct RowMaker {
    std::int64_t millis = kBenchStart;
    int counter = 0;
    // One shared string for all stamps, so that a stamp copies a pointer and not the text.
    HlcNode node = std::make_shared<const std::string>("6f1c2a9e-desk-top0-a0e2-9c5d71b8f304");

    Hlc stamp() {
        // The counter goes up first, so the first stamp has counter 1. Past the limit it returns
        // to 0 and the millisecond moves on, which keeps every stamp later than the one before.
        if (++counter > Hlc::kMaxCounter) {
            counter = 0;
            ++millis;
        }
        return Hlc(millis, counter, node);
    }
    SyncRowPtr row(std::vector<std::pair<std::string, JsonValue>> values, std::vector<ContentHead> heads = {}) {
        std::vector<SyncRow::Field> fields;
        fields.reserve(values.size());
        // Stamps follow the order of the given values, so swapping two fields in a call below
        // changes their stamps.
        for (auto& [name, value] : values) fields.emplace_back(std::move(name), Reg(std::move(value), stamp()));
        return std::make_shared<const SyncRow>(std::move(fields), std::move(heads));
    }
};

SyncState benchLibrary() {
    RowMaker m;
    std::vector<SyncState::Entry> rows;
    // The exact total: 50 tags, 10,000 songs, 20,000 versions, 5,000 song tags, 14,450 items and
    // 500 setlists.
    rows.reserve(50'000);
    const std::string created = "2024-05-01T10:00:00.000Z";
    for (int t = 0; t < 50; ++t) {
        rows.emplace_back(RowId("tag", benchUuid("t", t)),
                          m.row({{"name", JsonValue("Tag " + std::to_string(t))}, {"colorIndex", JsonValue(t % 12)}}));
    }
    for (int s = 0; s < 10'000; ++s) {
        const std::string song = benchUuid("s", s);
        rows.emplace_back(RowId("song", song),
                          m.row({{"title", JsonValue("Song number " + std::to_string(s))},
                                 {"artist", JsonValue("Artist " + std::to_string(s % 700))},
                                 {"collection", JsonValue("00000000-0000-0000-0000-000000000001")},
                                 {"bookletNumber", JsonValue(s)},
                                 {"rightsSociety", JsonValue()},
                                 {"ccli", JsonValue()},
                                 {"cover", JsonValue()},
                                 {"createdAt", JsonValue(created)}}));
        for (int v = 0; v < 2; ++v) {
            const std::string uuid = benchUuid(v == 0 ? "a" : "b", s);
            const std::string key = hashOfText("{title: Song " + std::to_string(s) + "}\n[G]Words " + std::to_string(v));
            // Taken before the row's fields are stamped, so the content is older than each field
            // of its version. The same stamp goes into the revision and the head.
            const Hlc h = m.stamp();
            ContentHead head(newRev(key, h, uuid), key, {}, h);
            rows.emplace_back(RowId("score", uuid),
                              m.row({{"song", JsonValue(song)},
                                     {"versionLabel", JsonValue(v == 0 ? "Original" : "Version 2")},
                                     {"musicalKey", JsonValue("G")},
                                     {"bpm", JsonValue(96)},
                                     {"contentType", JsonValue("text")},
                                     {"sourceUrl", JsonValue()},
                                     {"pdfRemoteUrl", JsonValue()},
                                     {"instrument", JsonValue("guitar")},
                                     {"durationSec", JsonValue(215)},
                                     {"timeSignature", JsonValue("4/4")},
                                     {"notes", JsonValue()},
                                     {"createdAt", JsonValue(created)},
                                     {"transposeOffset", JsonValue(0)},
                                     {"capo", JsonValue(0)},
                                     {"playBpm", JsonValue(96.5)},
                                     {"preferredAccidentals", JsonValue()},
                                     {"chordNotation", JsonValue()}},
                                    {std::move(head)}));
        }
        // Even songs only, so s % 50 is even too: 25 of the 50 tags are used, each by 200 songs.
        if (s % 2 == 0) {
            rows.emplace_back(RowId("song_tag", benchUuid("l", s)),
                              m.row({{"song", JsonValue(song)}, {"tag", JsonValue(benchUuid("t", s % 50))}}));
        }
    }
    int item = 0;
    for (int l = 0; l < 500; ++l) {
        const std::string setlist = benchUuid("p", l);
        std::vector<JsonValue> items;
        std::vector<SyncState::Entry> itemRows;
        // 450 setlists of 29 and 50 of 28 give 14,450 items, which brings the library to 50,000
        // rows. Change this and the row count in the benchmarks' names no longer holds.
        const int count = l < 450 ? 29 : 28;
        for (int k = 0; k < count; ++k, ++item) {
            const std::string uuid = benchUuid("i", item);
            items.emplace_back(uuid);
            // 37 shares no factor with 10,000, so the first 10,000 items point to 10,000 different
            // songs before any repeats. The prefix "a" must match that of the first versions
            // above.
            itemRows.emplace_back(RowId("setlist_item", uuid),
                                  m.row({{"setlist", JsonValue(setlist)},
                                         {"score", JsonValue(benchUuid("a", (item * 37) % 10'000))},
                                         {"transposition", JsonValue(0)},
                                         {"capo", JsonValue()},
                                         {"bpm", JsonValue()},
                                         {"notes", JsonValue()},
                                         {"preferredAccidentals", JsonValue()},
                                         {"kind", JsonValue()},
                                         {"label", JsonValue()},
                                         {"durationSec", JsonValue()}}));
        }
        rows.emplace_back(RowId("setlist", setlist),
                          m.row({{"name", JsonValue("Setlist " + std::to_string(l))},
                                 {"description", JsonValue()},
                                 {"date", JsonValue(created)},
                                 {"isArchived", JsonValue(false)},
                                 {"venue", JsonValue()},
                                 {"lyricsOnly", JsonValue(false)},
                                 {"cover", JsonValue()},
                                 {"collection", JsonValue("00000000-0000-0000-0000-000000000001")},
                                 {"createdAt", JsonValue(created)},
                                 {"items", JsonValue::list(std::move(items))}}));
        // Items wait in itemRows so that they follow their setlist here, although they were
        // stamped before it.
        for (auto& e : itemRows) rows.push_back(std::move(e));
    }
    return SyncState(std::move(rows));
}

// Another device's state: 5 % of the rows edited later there.
SyncState benchRemote(const SyncState& base) {
    // Both the last stamp and the time source lie at least a minute after kBenchStart, so that the
    // edits are later than the local stamps, which start there and gain a millisecond only when
    // the counter runs over.
    HlcClock clock("remote-device", Hlc(kBenchStart + 60'000, 0, "remote-device"), [] { return kBenchStart + 90'000; });
    SyncStateEditor editor(base, clock);
    std::mt19937 rng(5);
    // Draws once per row from a fixed seed, so the same rows, about 2,500 of 50,000, are edited in
    // each run. The loop reads the base while the edits go to the editor.
    for (const auto& [id, row] : base.rows()) {
        if (rng() % 20 != 0) continue;
        // Overwrites whichever field comes first, even one that refers to another row. The result
        // serves to be merged, not to be written as a library.
        editor.setField(id, row->fields().front().first, JsonValue("edited elsewhere"));
        if (!row->heads().empty()) editor.setContent(id, std::string(64, 'f'));
    }
    return editor.build();
}

// Built on first use and kept for the whole process. The benchmarks call it ahead of their loops,
// so the building is not timed.
const SyncState& localState() {
    static const SyncState state = SyncStateCodec::decode(SyncStateCodec::encode(benchLibrary()));
    return state;
}
// Starts from localState, so both sides have the same row ids. The trip through text gives this
// side row objects of its own.
const SyncState& remoteState() {
    static const SyncState state = SyncStateCodec::decode(SyncStateCodec::encode(benchRemote(localState())));
    return state;
}

// Reads one kB figure from the process's status file, the current size as well as the peak,
// depending on the key. Gives 0 if there is no such line.
long benchHighWaterKib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        // The colon in the prefix keeps a key from matching a longer one. stol skips the padding
        // and stops at the unit.
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

void BM_SyncMergeStatesFiftyThousandRows(benchmark::State& state) {
    const SyncState& local = localState();
    const SyncState& remote = remoteState();
    std::size_t changed = 0;
    for (auto _ : state) {
        const SyncState merged = mergeStates(local, remote);
        changed = 0;
        // Compares row pointers, not contents: a row counts as unchanged only if the merge handed
        // back the local object. Dereferencing find needs each merged id to be in the local state,
        // which holds because the remote one only edits rows. This count is part of the timed
        // work.
        for (const auto& [id, row] : merged.rows()) changed += *local.find(id) == row ? 0 : 1;
        benchmark::DoNotOptimize(merged);
    }
    state.counters["rows"] = static_cast<double>(local.size());
    state.counters["rows_changed"] = static_cast<double>(changed);
}
BENCHMARK(BM_SyncMergeStatesFiftyThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncEncodeRowsAndAssembleFiftyThousandRows(benchmark::State& state) {
    const SyncState& local = localState();
    // Sorts indices, not rows, and does so before the loop: the timing covers the encoding of the
    // rows in id order and the assembly, but not the sort.
    std::vector<std::size_t> order(local.size());
    std::iota(order.begin(), order.end(), 0);
    const auto& rows = local.rows();
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return rows[a].first.compareTo(rows[b].first) < 0; });
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::string> texts;
        texts.reserve(order.size());
        for (std::size_t k : order) texts.push_back(SyncStateCodec::encodeRow(rows[k].first, *rows[k].second));
        const std::string file = SyncStateCodec::assemble(texts, SyncDeviceInfo("Laptop", SyncDeviceKind::computer), {});
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    state.counters["file_mb"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SyncEncodeRowsAndAssembleFiftyThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncDecodeWithDeviceFiftyThousandRows(benchmark::State& state) {
    const std::string text = SyncStateCodec::encode(localState(), SyncDeviceInfo("Laptop", SyncDeviceKind::computer));
    long growth = 0;
    for (auto _ : state) {
        // Give freed memory back first, so that the read's growth shows, then
        // forget the peak of building the text.
        // Neither the trim nor freeing the result is part of the read.
        state.PauseTiming();
        // Without this the read could fill heap pages that the process still holds, and its growth
        // would look too small.
        malloc_trim(0);
        // On Linux, writing 5 here resets the peak to the present size. The temporary stream
        // closes at the end of the statement, so the reset is done before the size is read below.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = benchHighWaterKib("VmRSS");
        state.ResumeTiming();
        {
            // The inner block sets when the result is freed: after the pause below and before the
            // timing resumes.
            std::optional<DecodedSyncState> decoded(SyncStateCodec::decodeWithDevice(text));
            benchmark::DoNotOptimize(decoded);
            state.PauseTiming();
            // Keeps the largest growth of all iterations, in KiB.
            growth = std::max(growth, benchHighWaterKib("VmHWM") - before);
        }
        state.ResumeTiming();
    }
    state.counters["file_mb"] = static_cast<double>(text.size()) / 1e6;
    // In units of 1,024 KiB, whereas file_mb counts millions of bytes; allow for that when
    // comparing the two.
    state.counters["peak_growth_mib"] = static_cast<double>(growth) / 1024.0;
}
BENCHMARK(BM_SyncDecodeWithDeviceFiftyThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
