// Two and three devices, each on its own data folder, edit their libraries
// at random (songs, versions, tags, setlists, deletions, renames, item
// reorders, the same content edited on both sides, the same song made on
// two devices) and exchange their state files as text in random orders;
// one device links for the first time with a library of its own. In the
// end every library reads the same, no song that no one deleted is lost,
// the change marks are empty after every merge and the files are sound.
// Fixed seeds here; BRAMET_SYNC_PROPERTY_LONG=1 runs many more.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "core/data/database/date_time_codec.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "local_sync_cycle_test_support.hpp"

namespace bramet::test {
namespace {

bool cyclePropertyLong() {
    const char* v = std::getenv("BRAMET_SYNC_PROPERTY_LONG");
    return v && std::string(v) == "1";
}

const std::vector<std::string> kCycleTitles = {"Autumn", "Blue", "Creek", "Dawn", "Ember", "Fields"};
const std::vector<std::string> kCycleTexts = {"{title: a}\n[C]one", "{title: b}\n[G]two", "{title: c}\n[D]three"};

class CycleWorld {
public:
    CycleWorld(int devices, std::uint32_t seed) : _rng(seed) {
        for (int k = 0; k < devices; ++k) {
            _devices.push_back(std::make_unique<CycleDevice>("device-" + std::to_string(k)));
            _devices.back()->now = kCycleStartMillis + k * 7;
        }
    }

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(_rng); }
    CycleDevice& device(std::size_t k) { return *_devices[k]; }
    std::size_t size() const { return _devices.size(); }

    void tick() {
        for (auto& d : _devices) d->now += 1000 + static_cast<std::int64_t>(pick(500));
    }

    std::string newUuid(CycleDevice& d, const char* what) {
        return d.name + "-" + what + "-" + std::to_string(++_counter);
    }

    void addSong(CycleDevice& d, const std::string& title, const std::string& text) {
        const std::string uuid = newUuid(d, "song");
        const auto song = d.song(uuid, title);
        d.textScore(newUuid(d, "score"), song, text);
        _made.insert(uuid);
    }

    void randomEdit(CycleDevice& d) {
        const auto live = [&](const char* table) {
            std::vector<std::int64_t> ids;
            for (const auto& r : rows(*d.db, std::string("SELECT id FROM ") + table + " WHERE deleted_at IS NULL ORDER BY id")) {
                ids.push_back(std::get<std::int64_t>(r.at(std::size_t{0})));
            }
            return ids;
        };
        const auto songs = live("songs");
        const auto scores = live("scores");
        const auto setlists = live("setlists");
        switch (pick(9)) {
            case 0:
                addSong(d, kCycleTitles[pick(kCycleTitles.size())], kCycleTexts[pick(kCycleTexts.size())]);
                break;
            case 1:
                if (!songs.empty()) {
                    d.exec("UPDATE songs SET title = ? WHERE id = ?",
                           {kCycleTitles[pick(kCycleTitles.size())] + " " + std::to_string(pick(3)), songs[pick(songs.size())]});
                }
                break;
            case 2:
                if (!songs.empty()) {
                    const auto id = songs[pick(songs.size())];
                    _deleted.insert(d.text("SELECT uuid FROM songs WHERE id = ?", {id}));
                    d.exec("UPDATE songs SET deleted_at = '2025-06-15T16:00:00.000Z' WHERE id = ?", {id});
                }
                break;
            case 3:
                if (!scores.empty()) {
                    d.exec("UPDATE scores SET text_raw_chord_pro = ? WHERE id = ? AND content_type = 'text'",
                           {kCycleTexts[pick(kCycleTexts.size())] + "\n" + d.name, scores[pick(scores.size())]});
                }
                break;
            case 4:
                if (!songs.empty()) {
                    const auto tag = d.tag(newUuid(d, "tag"), "Tag " + std::to_string(pick(4)));
                    d.songTag(songs[pick(songs.size())], tag);
                }
                break;
            case 5:
                d.exec("DELETE FROM song_tags WHERE rowid = (SELECT min(rowid) FROM song_tags)");
                break;
            case 6:
                if (setlists.empty() || pick(3) == 0) {
                    d.setlist(newUuid(d, "list"), "Gig " + std::to_string(pick(3)));
                } else if (!scores.empty()) {
                    d.item(newUuid(d, "item"), setlists[pick(setlists.size())], scores[pick(scores.size())],
                           static_cast<int>(pick(10)));
                }
                break;
            case 7:
                // A reorder: two items of one setlist trade places.
                d.exec("UPDATE setlist_items SET sort_order = 10 - sort_order WHERE setlist_id = "
                       "(SELECT min(setlist_id) FROM setlist_items)");
                break;
            default:
                d.exec("UPDATE tags SET name = name || '!' WHERE id = (SELECT max(id) FROM tags WHERE deleted_at IS NULL)");
                break;
        }
    }

    // `k` takes the states of `from` (in that order, merged), fetches the
    // blobs it waits for and runs again when any came.
    void exchange(std::size_t k, const std::vector<std::size_t>& from, MergeRemoteOptions options) {
        SyncState remote;
        for (const auto f : from) remote = mergeStates(remote, SyncStateCodec::decode(device(f).stateText()));
        CycleDevice& d = device(k);
        const auto songsOf = [&](const char* where) {
            std::set<std::string> uuids;
            for (const auto& r : rows(*d.db, std::string("SELECT uuid FROM songs") + where)) {
                uuids.insert(std::get<std::string>(r.at(std::size_t{0})));
            }
            return uuids;
        };
        const auto aliveBefore = songsOf(" WHERE deleted_at IS NULL");
        d.merge(remote, options);
        lastJoin = d.cycle->joinSummary();
        // Songs that left by a fold (into their twin) or a first-link rename
        // (to their remote partner's uuid) are not lost.
        if (d.cycle->twinSummary()) {
            ++folds;
            // The fold stamps its losers with the merge time.
            const std::string at = dateTimeToSql(DateTime::fromMillisecondsSinceEpoch(d.now, true));
            for (const auto& r : rows(*d.db, "SELECT uuid FROM songs WHERE deleted_at = ?", {at})) {
                _merged.insert(std::get<std::string>(r.at(std::size_t{0})));
            }
        }
        if (options.join) {
            const auto all = songsOf("");
            for (const auto& uuid : aliveBefore) {
                if (!all.contains(uuid)) _merged.insert(uuid);
            }
        }
        EXPECT_EQ(d.marks(), 0) << "marks left after a merge on " << d.name;
        bool fetched = false;
        for (const auto& w : d.cycle->pending()) {
            for (auto& other : _devices) {
                if (auto bytes = other->blobs->bytesOfHash(w.wanted())) {
                    d.blobs->saveDownloaded(w.wanted(), *bytes);
                    fetched = true;
                    break;
                }
            }
        }
        if (fetched) d.run();
    }

    void randomExchange() {
        const std::size_t k = pick(size());
        std::vector<std::size_t> from;
        for (std::size_t f = 0; f < size(); ++f) {
            if (f != k && pick(3) != 0) from.push_back(f);
        }
        if (from.empty()) from.push_back((k + 1) % size());
        std::shuffle(from.begin(), from.end(), _rng);
        MergeRemoteOptions options;
        if (pick(3) == 0) {
            for (const auto f : from) options.twinNodes.insert(device(f).name);
        }
        exchange(k, from, options);
    }

    // Everyone runs and takes everyone else's state until nothing changes.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            for (std::size_t k = 0; k < size(); ++k) {
                device(k).run();
                std::vector<std::size_t> from;
                for (std::size_t f = 0; f < size(); ++f) {
                    if (f != k) from.push_back(f);
                }
                tick();
                exchange(k, from, {});
            }
        }
    }

    void expectConverged() {
        const LibrarySnapshot first = device(0).read();
        for (std::size_t k = 0; k < size(); ++k) {
            CycleDevice& d = device(k);
            SCOPED_TRACE(d.name);
            if (k > 0) {
                const LibrarySnapshot other = d.read();
                EXPECT_EQ(other, first);
                if (!(other == first)) {
                    for (const auto& [id, row] : other.rows()) {
                        const PlainRow* there = first.find(id);
                        if (!there || !(*there == row)) ADD_FAILURE() << id.toString() << " " << row.toString();
                    }
                    for (const auto& [id, row] : first.rows()) {
                        if (!other.contains(id)) ADD_FAILURE() << "missing " << id.toString();
                    }
                }
            }
            EXPECT_EQ(d.integrity(), "ok");
            EXPECT_TRUE(d.cycle->pending().empty());
        }
        // A song no one deleted is there, unless it was folded into its twin
        // or renamed to its partner's uuid.
        for (const auto& uuid : _made) {
            if (_deleted.contains(uuid) || _merged.contains(uuid)) continue;
            EXPECT_TRUE(first.contains(RowId("song", uuid))) << "song " << uuid << " was lost";
        }
    }

    // The join summary of the last exchange (a run after it resets the cycle's).
    std::optional<JoinSummary> lastJoin;
    int folds = 0;
    std::set<std::string> _made;
    std::set<std::string> _deleted;
    std::set<std::string> _merged;

private:
    std::mt19937 _rng;
    std::vector<std::unique_ptr<CycleDevice>> _devices;
    int _counter = 0;
};

// The folds seen, to tell that the runs met twins at all.
int runCycleWorld(int devices, std::uint32_t seed, int rounds) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", devices " + std::to_string(devices));
    CycleWorld w(devices, seed);
    // Device 0 has a library; the others have their own, sharing a song,
    // and link for the first time.
    w.addSong(w.device(0), "Shared", kCycleTexts[0]);
    w.addSong(w.device(0), "Autumn", kCycleTexts[1]);
    w.device(0).run();
    for (std::size_t k = 1; k < w.size(); ++k) {
        w.addSong(w.device(k), "Shared", kCycleTexts[0]);
        w.addSong(w.device(k), "Own " + std::to_string(k), kCycleTexts[2]);
        w.exchange(k, {0}, {.join = true});
        EXPECT_TRUE(w.lastJoin);
        if (!w.lastJoin) return w.folds;
        EXPECT_EQ(w.lastJoin->canzoni, 1) << "the shared song is matched";
    }
    // The same song made on two devices after they linked: twins.
    w.addSong(w.device(0), "Twin", kCycleTexts[2]);
    w.addSong(w.device(1), "Twin", kCycleTexts[2]);
    for (int r = 0; r < rounds; ++r) {
        w.tick();
        const int edits = 1 + static_cast<int>(w.pick(3));
        for (int e = 0; e < edits; ++e) w.randomEdit(w.device(w.pick(w.size())));
        if (w.pick(2) == 0) w.device(w.pick(w.size())).run();
        w.randomExchange();
    }
    w.settle();
    w.expectConverged();
    return w.folds;
}

TEST(LocalSyncCyclePropertyTest, TwoDevicesConverge) {
    const int seeds = cyclePropertyLong() ? 60 : 4;
    int folds = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        folds += runCycleWorld(2, static_cast<std::uint32_t>(seed), cyclePropertyLong() ? 40 : 12);
    }
    EXPECT_GT(folds, 0);
}

TEST(LocalSyncCyclePropertyTest, ThreeDevicesConverge) {
    const int seeds = cyclePropertyLong() ? 40 : 3;
    int folds = 0;
    for (int seed = 101; seed < 101 + seeds; ++seed) {
        folds += runCycleWorld(3, static_cast<std::uint32_t>(seed), cyclePropertyLong() ? 40 : 12);
    }
    EXPECT_GT(folds, 0);
}

}  // namespace
}  // namespace bramet::test
