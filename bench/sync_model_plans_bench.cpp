// The plans of the sync model on a library of 10,000 songs with two versions
// each, on both sides of a first link or a twin merge, 80 % of the songs
// shared under other uuids (with their versions, tags and setlists): the
// join plan, the twin merge plan, the view hash of a 50,000-row view (with
// the process's memory growth while it streams: no buffer of the whole
// text, "text_mb"), and the merge of two statistics payloads of 20,000
// sessions each.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <random>
#include <string>

#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/stats_payload.hpp"
#include "features/sync/domain/sync_version.hpp"
#include "features/sync/domain/twin_merge_plan.hpp"

namespace bramet {
namespace {

// Builds two made-up libraries, side a and side b, and times the planning, hashing and merging
// functions of the sync domain on them. sideRows writes 50,050 rows for one side; sideA and sideB
// wrap them in a snapshot that is built on the first call and then reused, so the building stays
// out of the timed loops. Both sides hold matching songs under different ids, because planUuid
// puts the side letter into the uuid, and the twin merge benchmark reads that letter back to tell
// which device a row came from. The statistics benchmark uses no library: payloadOf makes its
// sessions directly.
constexpr int kSongs = 10'000;

// The first group scatters n over 32 bits with an unsigned multiplication that wraps, so ids do
// not sort in the order of n; the last group is n itself, which keeps ids of one side and letter
// distinct. Side a, letter s and n = 1 give 9e3779b1-as-4001-8007-000000000001. The side letter
// must stay at index 9, right after the first hyphen.
std::string planUuid(char side, const char* what, int n) {
    char buf[48];
    // A one-letter what gives 34 characters, well within the 48 bytes.
    std::snprintf(buf, sizeof buf, "%08x-%c%s-4%03x-8%03x-%012x", static_cast<unsigned>(n * 2654435761u), side, what,
                  static_cast<unsigned>(n % 4096), static_cast<unsigned>((n * 7) % 4096), static_cast<unsigned>(n));
    return buf;
}

const std::string kCreated = "2024-05-01T10:00:00.000Z";

// One side's library: every song a shared one (same content, title typed
// otherwise) when n is below 80 % of the songs, the rest its own.
std::vector<LibrarySnapshot::Entry> sideRows(char side) {
    std::vector<LibrarySnapshot::Entry> rows;
    // 50 tags, 10,000 songs, 20,000 scores, 5,000 song_tag rows, 500 setlists and 14,500 items
    // make 50,050 rows, so the vector does not reallocate while it fills.
    rows.reserve(52'000);
    for (int t = 0; t < 50; ++t) {
        rows.emplace_back(RowId("tag", planUuid(side, "t", t)),
                          PlainRow({{"name", JsonValue((side == 'a' ? "Tag " : " tag  ") + std::to_string(t))},
                                    {"colorIndex", JsonValue(t % 12)}}));
    }
    // Songs 0 to 7999 get equal content on both sides, such as shared5-0 and 48 zeros for song 5,
    // version 0. From 8000 on the text starts with the side letter, a8000-0 against b8000-0.
    // Content alone separates those songs: their titles, artists and booklet numbers still agree
    // but for case and spacing.
    const auto contentOf = [&](int s, int v) {
        const bool shared = s < kSongs * 8 / 10;
        return std::string(shared ? "shared" : std::string(1, side)) + std::to_string(s) + "-" + std::to_string(v) +
               std::string(48, '0');
    };
    for (int s = 0; s < kSongs; ++s) {
        const std::string song = planUuid(side, "s", s);
        rows.emplace_back(RowId("song", song),
                          PlainRow({{"title", JsonValue((side == 'a' ? "Song number " : "SONG  Number ") + std::to_string(s))},
                                    {"artist", JsonValue("Artist " + std::to_string(s % 700))},
                                    {"collection", JsonValue()},
                                    {"bookletNumber", JsonValue(s)},
                                    {"rightsSociety", JsonValue()},
                                    {"ccli", JsonValue()},
                                    {"cover", JsonValue()},
                                    {"createdAt", JsonValue(kCreated)}}));
        for (int v = 0; v < 2; ++v) {
            // Both versions are numbered by s, so the letters v and w keep their ids apart. The
            // setlist items below refer to the v one.
            rows.emplace_back(RowId("score", planUuid(side, v == 0 ? "v" : "w", s)),
                              PlainRow({{"song", JsonValue(song)},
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
                                        {"createdAt", JsonValue(kCreated)},
                                        {"transposeOffset", JsonValue(0)},
                                        {"capo", JsonValue(0)},
                                        {"playBpm", JsonValue(96.5)},
                                        {"preferredAccidentals", JsonValue()},
                                        {"chordNotation", JsonValue()}},
                                       contentOf(s, v)));
        }
        // Only even songs get a tag, and s % 50 is then even too, so the links use 25 of the 50
        // tags, 200 songs on each.
        if (s % 2 == 0) {
            rows.emplace_back(RowId("song_tag", planUuid(side, "l", s)),
                              PlainRow({{"song", JsonValue(song)}, {"tag", JsonValue(planUuid(side, "t", s % 50))}}));
        }
    }
    // Runs on across all setlists instead of starting again in each, so the 14,500 item uuids are
    // distinct.
    int item = 0;
    for (int l = 0; l < 500; ++l) {
        const std::string setlist = planUuid(side, "p", l);
        std::vector<JsonValue> items;
        // The setlist row carries the list of its item uuids and can be added only once that list
        // is complete; the item rows wait here so that they follow their setlist.
        std::vector<LibrarySnapshot::Entry> itemRows;
        for (int k = 0; k < 29; ++k, ++item) {
            const std::string uuid = planUuid(side, "i", item);
            items.emplace_back(uuid);
            // Items refer to shared songs only, in steps of 37: item 1 takes song 37, item 217
            // takes 8029 % 8000 = 29. Both sides get the same s for the same item, so equal
            // setlists refer to matching songs.
            const int s = (item * 37) % (kSongs * 8 / 10);
            // The fifteenth of the 29 items is a pause without a score, so each setlist also has
            // an item that refers to no version.
            itemRows.emplace_back(RowId("setlist_item", uuid),
                                  PlainRow({{"setlist", JsonValue(setlist)},
                                            {"score", k == 14 ? JsonValue() : JsonValue(planUuid(side, "v", s))},
                                            {"kind", k == 14 ? JsonValue("pause") : JsonValue()},
                                            {"label", JsonValue()}}));
        }
        rows.emplace_back(RowId("setlist", setlist),
                          PlainRow({{"name", JsonValue("Gig " + std::to_string(l))},
                                    {"date", JsonValue(kCreated)},
                                    {"items", JsonValue::list(std::move(items))}}));
        for (auto& e : itemRows) rows.push_back(std::move(e));
    }
    return rows;
}

// The snapshot lives until the process ends, so the reference stays valid. It has to be asked for
// before a timed loop, since the first call pays for the building.
const LibrarySnapshot& sideA() {
    static const LibrarySnapshot view(sideRows('a'));
    return view;
}
const LibrarySnapshot& sideB() {
    static const LibrarySnapshot view(sideRows('b'));
    return view;
}

void BM_SyncPlanJoinTenThousandSongs(benchmark::State& state) {
    const LibrarySnapshot& local = sideA();
    const LibrarySnapshot& remote = sideB();
    RowIdSet taken;
    // Holds the local ids only; no remote id can equal one of them, as the side letter differs.
    for (const auto& [id, row] : local.rows()) taken.insert(id);
    JoinSummary summary;
    for (auto _ : state) {
        const JoinPlan plan = planJoin(local, remote, taken);
        // The plan dies with the iteration, so its summary is copied out for the counters.
        summary = plan.summary();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["rows_per_side"] = static_cast<double>(local.size());
    state.counters["songs_joined"] = static_cast<double>(summary.canzoni);
    state.counters["versions_joined"] = static_cast<double>(summary.versioni);
    state.counters["setlists_joined"] = static_cast<double>(summary.scalette);
}
// UseRealTime makes the library settle the number of iterations by wall-clock time instead of CPU
// time.
BENCHMARK(BM_SyncPlanJoinTenThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same join with songs and versions alone (30,000 rows a side), the part
// that grows with the library.
void BM_SyncPlanJoinTenThousandSongsWithoutSetlists(benchmark::State& state) {
    // Works on copies and leaves the shared snapshots alone. Tags and song_tag rows are dropped
    // along with the setlists and their items.
    const auto songsOnly = [](const LibrarySnapshot& view) {
        std::vector<LibrarySnapshot::Entry> rows;
        for (const auto& e : view.rows()) {
            if (e.first.kind() == "song" || e.first.kind() == "score") rows.push_back(e);
        }
        return LibrarySnapshot(std::move(rows));
    };
    const LibrarySnapshot local = songsOnly(sideA());
    const LibrarySnapshot remote = songsOnly(sideB());
    JoinSummary summary;
    for (auto _ : state) {
        // No ids are passed as taken here, unlike in the full join, so the two timings differ in
        // that as well as in the rows.
        const JoinPlan plan = planJoin(local, remote, {});
        summary = plan.summary();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["rows_per_side"] = static_cast<double>(local.size());
    state.counters["songs_joined"] = static_cast<double>(summary.canzoni);
}
BENCHMARK(BM_SyncPlanJoinTenThousandSongsWithoutSetlists)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncPlanTwinMergeTenThousandSongsASide(benchmark::State& state) {
    // A copy, since the rows of b are appended to it. Ids of the two sides cannot collide, so the
    // view has 2 * 50,050 = 100,100 rows.
    std::vector<LibrarySnapshot::Entry> rows = sideA().rows();
    const auto& b = sideB().rows();
    rows.insert(rows.end(), b.begin(), b.end());
    const LibrarySnapshot view(std::move(rows));
    RowOrigins origins;
    const HlcNode self = std::make_shared<const std::string>("device-a");
    const HlcNode twin = std::make_shared<const std::string>("device-b");
    // Index 9 of the uuid is the side letter written by planUuid. Each row needs an origin here:
    // rows of side a go to device-a, the others to device-b.
    for (const auto& [id, row] : view.rows()) origins.appendNew(id, id.uuid()[9] == 'a' ? self : twin);
    JoinSummary summary;
    for (auto _ : state) {
        const TwinMergePlan plan = planTwinMerge(view, {"device-a", "device-b"}, "device-a", origins);
        summary = plan.summary();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["rows"] = static_cast<double>(view.size());
    state.counters["songs_folded"] = static_cast<double>(summary.canzoni);
    state.counters["versions_folded"] = static_cast<double>(summary.versioni);
    state.counters["setlists_folded"] = static_cast<double>(summary.scalette);
}
BENCHMARK(BM_SyncPlanTwinMergeTenThousandSongsASide)->Unit(benchmark::kMillisecond)->UseRealTime();

// Looks for a line such as "VmRSS:   204800 kB" and gives 204800; stol skips the blanks and stops
// before the unit. The colon in the prefix makes the whole key match. A key that is not found
// gives 0.
long planHighWaterKib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

void BM_SyncVersionHashOfViewFiftyThousandRows(benchmark::State& state) {
    const LibrarySnapshot& view = sideA();
    std::size_t textBytes = 0;
    {
        // Encodes the whole view as one text just to learn its size. The inner scope frees the
        // objects and the text before the loop, so they do not count as memory in use there.
        std::vector<JsonValue> objects;
        for (const auto& [id, row] : view.rows()) {
            objects.push_back(JsonValue::map({{"kind", JsonValue(id.kind())}, {"uuid", JsonValue(id.uuid())},
                                              {"fields", JsonValue::map(row.fields())},
                                              {"content", row.content() ? JsonValue(*row.content()) : JsonValue()}}));
        }
        textBytes = canonicalJsonEncode(JsonValue::list(std::move(objects))).size();
    }
    long growth = 0;
    for (auto _ : state) {
        // Heap pages freed earlier would otherwise stay resident, and the hash could reuse them
        // without any visible growth.
        malloc_trim(0);
        // Writing 5 sets the peak resident size (VmHWM) back to the current one; without it the
        // peak would still be that of the setup. The temporary stream closes at the end of the
        // statement, so the reset is done before the next reading.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = planHighWaterKib("VmRSS");
        const std::string hash = SyncVersion::hashOfView(view);
        benchmark::DoNotOptimize(hash);
        // Keeps the largest growth of all iterations, not the last one.
        growth = std::max(growth, planHighWaterKib("VmHWM") - before);
    }
    state.counters["rows"] = static_cast<double>(view.size());
    state.counters["text_mb"] = static_cast<double>(textBytes) / 1e6;
    state.counters["peak_growth_mib"] = static_cast<double>(growth) / 1024.0;
}
BENCHMARK(BM_SyncVersionHashOfViewFiftyThousandRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two devices' payloads of 20,000 sessions: most sessions on both (the
// same session read from both files), some edited on one, some on one only.
StatsPayload payloadOf(char side) {
    // Seeded with the side letter, so each run shuffles the same way while the two payloads get
    // different orders.
    std::mt19937 rng(side);
    std::vector<PlaySession> sessions;
    sessions.reserve(20'000);
    const std::int64_t start = 1'700'000'000'000;
    for (int k = 0; k < 20'000; ++k) {
        PlaySession s;
        // Every tenth session belongs to one side: 2,000 each. The other 18,000 take the letter s
        // in place of the side and so have equal uuids in both payloads.
        const bool own = k % 10 == 0;
        s.uuid = own ? planUuid(side, "x", k) : planUuid('s', "x", k);
        s.scoreUuid = planUuid('s', "v", k % kSongs);
        s.deviceUuid = own ? std::string("device-") + side : "device-a";
        s.startedAt = DateTime::fromMillisecondsSinceEpoch(start + k * 60'000LL, true);
        s.localDay = "2023-11-14";
        s.localHour = k % 24;
        // On side b sessions 1, 21, 41 and so on last 200 s instead of 180. None of them is a
        // multiple of ten, so these 1,000 are shared sessions whose two copies disagree.
        s.duration = std::chrono::seconds(k % 20 == 1 && side == 'b' ? 200 : 180);
        s.usedAutoscroll = k % 3 == 0;
        s.source = k % 5 == 0 ? PlaySource::live : PlaySource::viewer;
        sessions.push_back(std::move(s));
    }
    std::shuffle(sessions.begin(), sessions.end(), rng);
    return StatsPayload(DateTime::fromMillisecondsSinceEpoch(start - 1, true), std::move(sessions),
                        {PlayDevice{"device-a", "Laptop", DateTime::fromMillisecondsSinceEpoch(start, true)},
                         PlayDevice{std::string("device-") + side, "Tablet", DateTime::fromMillisecondsSinceEpoch(start + 5, true)}});
}

void BM_SyncStatsPayloadMergeTwentyThousandSessions(benchmark::State& state) {
    const StatsPayload a = payloadOf('a');
    const StatsPayload b = payloadOf('b');
    std::size_t sessions = 0;
    for (auto _ : state) {
        const StatsPayload merged = StatsPayload::merge(a, b);
        sessions = merged.sessions().size();
        benchmark::DoNotOptimize(merged);
    }
    // The inputs hold 18,000 + 2,000 + 2,000 = 22,000 distinct session uuids, the figure to
    // compare this counter with.
    state.counters["sessions_out"] = static_cast<double>(sessions);
}
BENCHMARK(BM_SyncStatsPayloadMergeTwentyThousandSessions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bramet
