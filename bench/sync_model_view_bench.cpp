// The sync model's view side on a large library: 50,000 rows (10,000 songs
// with two versions each, tags on them, 500 setlists of 30 items). Goals:
// plainView under 250 ms; stampLocalChanges with 1 % of the rows changed
// under 300 ms; promoteConflicts of 100 conflicts under 100 ms; the merge of
// a sync run (stamp, merge with a remote state differing in 5 %, promote,
// plain view) under 1 s with peak memory growth under 150 MB.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

#include "features/sync/domain/bramet_sync_ids.hpp"
#include "features/sync/domain/conflict_promotion.hpp"
#include "features/sync/domain/content_keys.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/stamp_local_changes.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_editor.hpp"

namespace {

using namespace bramet;

// Times the steps of a sync run one by one, then in sequence, on a library of exactly 50,000 rows.
// bigLibrary makes the rows, or a variant with the same ids and some values changed, and
// stampLocalChanges turns such a library into a SyncState. baseState holds the stamped unchanged
// library, built once and shared by the benchmarks. Clocks run on fixed times around kWall: the
// concurrent revisions lie 1 s before the base, the remote edits 30 s after it and the local ones
// 60 s after it.
constexpr std::int64_t kWall = 1'780'000'000'000;
constexpr int kSongs = 10'000;
constexpr int kTags = 50;
// 10,000 songs, 20,000 scores, 50 tags, 500 setlists and 15,000 items leave 4,450 rows to reach
// 50,000.
constexpr int kSongTags = 4'450;
constexpr int kSetlists = 500;
constexpr int kItemsPerSetlist = 30;

// The prefix letter keeps kinds apart that use the same n: a for songs, b for scores, c for tags,
// d for setlists, e for items. The unsigned product wraps at 32 bits, so b and 1 give
// b9e3779b1-7d1e-4c3a-9e7b-000000000001, 37 characters.
std::string uuidOf(const char* prefix, int n) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%08x-7d1e-4c3a-9e7b-%012d", prefix, n * 2654435761u, n);
    return buf;
}

// Gives the row each field of its kind, in the order of the schema. A field missing from given
// keeps a default JsonValue, a name the schema does not have is dropped, and of two equal names
// the later wins. The kind must be in the schema, as the lookup is dereferenced at once.
PlainRow rowOf(const std::string& kind, std::vector<PlainRow::Field> given, std::optional<std::string> content = {}) {
    const KindSchema& k = *brametSyncSchema().find(kind);
    std::vector<PlainRow::Field> fields;
    fields.reserve(k.fields().size());
    for (const std::string& f : k.fields()) {
        JsonValue v;
        for (auto& [name, value] : given) {
            if (name == f) v = value;
        }
        fields.emplace_back(f, std::move(v));
    }
    return PlainRow(std::move(fields), std::move(content));
}

// The library as its reader gives it; `variant` changes 1 row in `every`.
LibrarySnapshot bigLibrary(int every = 0, int variant = 0) {
    std::vector<LibrarySnapshot::Entry> rows;
    rows.reserve(50'000);
    // With every at 0 nothing changes, and the first test also keeps the modulo from dividing by
    // zero. For (100, 3) it picks 3, 103, 203 and so on, in all 100 songs, 200 scores, 5 setlists
    // and 150 items: 455 rows. Tags and their links stay as they are.
    auto changed = [&](int n) { return every > 0 && n % every == variant; };
    const std::string created = "2026-01-01T10:00:00.000Z";
    for (int s = 0; s < kSongs; ++s) {
        const std::string song = uuidOf("a", s);
        rows.emplace_back(RowId("song", song),
                          rowOf("song", {{"title", JsonValue(changed(s) ? "Changed " + std::to_string(s)
                                                                        : "Song number " + std::to_string(s))},
                                         {"artist", JsonValue("Artist " + std::to_string(s % 300))},
                                         {"createdAt", JsonValue(created)}}));
        for (int v = 0; v < 2; ++v) {
            const int n = 2 * s + v;
            // The test on n + 7 moves the edited texts away from the renamed songs: for (100, 3)
            // the first edited score is 96, which belongs to song 48, while song 3 is the first
            // renamed.
            rows.emplace_back(
                RowId("score", uuidOf("b", n)),
                rowOf("score",
                      {{"song", JsonValue(song)},
                       {"versionLabel", JsonValue(v == 0 ? "Original" : "Live")},
                       {"contentType", JsonValue(v == 0 ? "text" : "pdf")},
                       {"musicalKey", JsonValue("G")},
                       {"bpm", JsonValue(90 + n % 60)},
                       {"createdAt", JsonValue(created)}},
                      hashOfText((changed(n + 7) ? "edited " : "text of ") + std::to_string(n))));
        }
    }
    for (int t = 0; t < kTags; ++t) {
        rows.emplace_back(RowId("tag", uuidOf("c", t)),
                          rowOf("tag", {{"name", JsonValue("Tag " + std::to_string(t))}, {"colorIndex", JsonValue(t % 8)}}));
    }
    for (int k = 0; k < kSongTags; ++k) {
        // 7 and 10,000 share no factor, so the 4,450 links fall on as many different songs, and no
        // two links have the same song and tag to build their id from.
        const std::string song = uuidOf("a", (k * 7) % kSongs);
        const std::string tag = uuidOf("c", k % kTags);
        rows.emplace_back(RowId("song_tag", BrametSyncIds::songTag(song, tag)),
                          rowOf("song_tag", {{"song", JsonValue(song)}, {"tag", JsonValue(tag)}}));
    }
    for (int l = 0; l < kSetlists; ++l) {
        const std::string setlist = uuidOf("d", l);
        std::vector<JsonValue> items;
        for (int i = 0; i < kItemsPerSetlist; ++i) items.emplace_back(uuidOf("e", l * kItemsPerSetlist + i));
        // A changed setlist differs only in the order of its items; the item rows themselves are
        // not touched by the swap.
        if (changed(l)) std::swap(items.front(), items.back());
        rows.emplace_back(RowId("setlist", setlist),
                          rowOf("setlist", {{"name", JsonValue("Set " + std::to_string(l))},
                                            {"isArchived", JsonValue(false)},
                                            {"items", JsonValue::list(std::move(items))}}));
        for (int i = 0; i < kItemsPerSetlist; ++i) {
            // The same numbering as in the list above, so each uuid listed in the setlist has its
            // row: setlist 2 owns items 60 to 89.
            const int n = l * kItemsPerSetlist + i;
            rows.emplace_back(RowId("setlist_item", uuidOf("e", n)),
                              rowOf("setlist_item", {{"setlist", JsonValue(setlist)},
                                                     {"score", JsonValue(uuidOf("b", (n * 13) % (2 * kSongs)))},
                                                     {"transposition", JsonValue(changed(n) ? 2 : 0)}}));
        }
    }
    return LibrarySnapshot(std::move(rows));
}

// A state as this device would hold it after stamping the library.
SyncState stateOf(const LibrarySnapshot& library, const std::string& node, std::int64_t wall) {
    // The wall time is a constant, so the stamps do not depend on when the benchmark runs.
    HlcClock clock(node, std::nullopt, [wall] { return wall; });
    // Starting from the empty state makes each row of the library new to the stamping.
    return stampLocalChanges(SyncState::empty(), library, brametSyncSchema(), clock);
}

const LibrarySnapshot& baseLibrary() {
    static const LibrarySnapshot library = bigLibrary();
    return library;
}
// Needs baseLibrary, which it builds if nothing has yet. Benchmarks fetch it ahead of their loop
// to keep that cost out of the timing.
const SyncState& baseState() {
    static const SyncState state = stateOf(baseLibrary(), "this-device", kWall);
    return state;
}

// Returns the number after the key, in KiB, or 0 when no line starts with the key and its colon.
long statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// Free heap pages go back to the system and the peak resident size is reset
// before each measured run, so the growth of the peak over the resident size
// at the start is the memory the run itself needed.
void resetPeakResident() {
    malloc_trim(0);
    // The stream is a temporary, so it is flushed and closed before the function returns and the
    // caller's next reading sees the reset peak.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_SyncPlainView(benchmark::State& state) {
    const SyncState& s = baseState();
    for (auto _ : state) {
        LibrarySnapshot view = plainView(s, brametSyncSchema());
        benchmark::DoNotOptimize(view);
    }
    state.counters["rows"] = static_cast<double>(s.size());
}
BENCHMARK(BM_SyncPlainView)->Unit(benchmark::kMillisecond);

void BM_SyncStampOnePercentChanged(benchmark::State& state) {
    const SyncState& s = baseState();
    const LibrarySnapshot now = bigLibrary(100, 3);
    std::size_t changedRows = 0;
    for (auto _ : state) {
        // A new clock each time: one kept across iterations would carry its state from one into
        // the next.
        HlcClock clock("this-device", std::nullopt, [] { return kWall + 60'000; });
        SyncState stamped = stampLocalChanges(s, now, brametSyncSchema(), clock);
        state.PauseTiming();
        changedRows = 0;
        // Counted with the timer paused, as it compares all 50,000 rows. The lookup is
        // dereferenced directly because the changed library has the same ids as the base, so each
        // stamped row has a counterpart.
        for (const auto& [id, row] : stamped.rows()) changedRows += (*s.find(id) != row) ? 1 : 0;
        state.ResumeTiming();
        benchmark::DoNotOptimize(stamped);
    }
    state.counters["changedRows"] = static_cast<double>(changedRows);
}
BENCHMARK(BM_SyncStampOnePercentChanged)->Unit(benchmark::kMillisecond);

// The base state where 100 versions also hold a concurrent revision of
// another device.
SyncState withConflicts(const SyncState& base, int conflicts) {
    HlcClock other("other-device", std::nullopt, [] { return kWall - 1000; });
    // Built from an empty state rather than from base, so the revisions have no ancestor in common
    // with it.
    SyncStateEditor editor(SyncState::empty(), other);
    std::vector<RowId> ids;
    for (int k = 0; k < conflicts; ++k) {
        // Steps of 97 give 100 different scores, the last being 99 * 97 = 9603, below the 20,000
        // of the base.
        const RowId id("score", uuidOf("b", k * 97));
        editor.setContent(id, hashOfText("concurrent " + std::to_string(k)));
        ids.push_back(id);
    }
    const SyncState theirs = editor.build();
    // Their heads do not descend from ours: both stay.
    return mergeStates(base, theirs);
}

void BM_SyncPromoteHundredConflicts(benchmark::State& state) {
    const SyncState conflicted = withConflicts(baseState(), 100);
    std::size_t rows = 0;
    for (auto _ : state) {
        HlcClock clock("this-device", std::nullopt, [] { return kWall + 60'000; });
        SyncState promoted = promoteConflicts(conflicted, clock);
        rows = promoted.size();
        benchmark::DoNotOptimize(promoted);
    }
    // Promotion works from the same conflicted state each time, so the rows it adds are the
    // difference in size.
    state.counters["copies"] = static_cast<double>(rows - conflicted.size());
}
BENCHMARK(BM_SyncPromoteHundredConflicts)->Unit(benchmark::kMillisecond);

// The remote device's state: the same library with 5 % of its rows edited
// there (some of them versions this device edits too).
SyncState remoteState() {
    const SyncState& s = baseState();
    HlcClock clock("remote-device", std::nullopt, [] { return kWall + 30'000; });
    // Stamped on top of the base state, so the remote edits descend from the revisions this device
    // has too. (20, 7) renames songs 7, 27 and so on and edits the texts of scores 0, 20 and so
    // on; in all 2,275 rows differ, about 4.6 %.
    return stampLocalChanges(s, bigLibrary(20, 7), brametSyncSchema(), clock);
}

void BM_SyncRunMerge(benchmark::State& state) {
    const SyncState& shadow = baseState();
    const LibrarySnapshot now = bigLibrary(100, 3);
    const SyncState remote = remoteState();
    long growthKiB = 0;
    std::size_t viewRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Must come before the reading of VmRSS, so that the start value no longer includes the
        // pages given back. The timer is paused, as none of this belongs to the sync run.
        resetPeakResident();
        const long before = statusKiB("VmRSS");
        state.ResumeTiming();
        // One clock serves both the stamping and the promotion, so the promotion carries on from
        // the stamps just given.
        HlcClock clock("this-device", std::nullopt, [] { return kWall + 60'000; });
        const SyncState stamped = stampLocalChanges(shadow, now, brametSyncSchema(), clock);
        const SyncState merged = mergeStates(stamped, remote);
        const SyncState promoted = promoteConflicts(merged, clock);
        // The three states before it are still alive here, so the measured peak covers all of them
        // together with the view.
        LibrarySnapshot view = plainView(promoted, brametSyncSchema());
        viewRows = view.size();
        benchmark::DoNotOptimize(view);
        state.PauseTiming();
        // Read before the results go out of scope; the largest growth of all iterations is kept.
        growthKiB = std::max(growthKiB, statusKiB("VmHWM") - before);
        // The timer has to run again before the loop goes round, because the next iteration begins
        // by pausing it.
        state.ResumeTiming();
    }
    state.counters["viewRows"] = static_cast<double>(viewRows);
    state.counters["peakGrowthMB"] = static_cast<double>(growthKiB) / 1024.0;
}
BENCHMARK(BM_SyncRunMerge)->Unit(benchmark::kMillisecond);

}  // namespace
