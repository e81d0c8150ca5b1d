// Properties of the join and twin-merge plans over random pairs of libraries
// that share songs (titles differing in case, blanks and accents, extra
// versions on one side, setlists in another order, pause items): the plans
// do not depend on the order the views were filled in, no target is claimed
// twice or taken, and folding a twin plan leaves nothing more to fold.
// Fixed seeds here; BRAMET_SYNC_PROPERTY_LONG=1 runs many more.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <unordered_map>

#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/sha256_stream.hpp"
#include "features/sync/domain/twin_merge_plan.hpp"
#include "sync_plans_test_support.hpp"

namespace bramet {
namespace {

bool plansLongMode() {
    const char* v = std::getenv("BRAMET_SYNC_PROPERTY_LONG");
    return v != nullptr && std::string(v) == "1";
}
int plansSeedCount() { return plansLongMode() ? 600 : 25; }

std::string randomUuid(std::mt19937& rng, int& serial) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string u;
    for (int k = 0; k < 8; ++k) u.push_back(kHex[rng() % 16]);
    const int n = serial++;
    if (n % 2 == 0) return u + "-" + std::to_string(n);
    // Every other one as long as a real uuid.
    char tail[32];
    std::snprintf(tail, sizeof tail, "-%04x-4%03x-8%03x-%012d", n & 0xffff, n % 4096, (n * 7) % 4096, n);
    return u + tail;
}

// The same words as another device may have typed them.
std::string variant(std::mt19937& rng, const std::string& base) {
    std::string s;
    for (char c : base) {
        const unsigned r = rng() % 10;
        if (c == ' ') {
            s += r < 3 ? "   " : (r < 4 ? "\t" : " ");
        } else if (c == 'o' && r < 3) {
            s += "\xC3\xB3";  // ó
        } else if (c == 'e' && r < 2) {
            s += "\xC3\xA8";  // è
        } else if (c >= 'a' && c <= 'z' && r < 3) {
            s.push_back(static_cast<char>(c - 'a' + 'A'));
        } else {
            s.push_back(c);
        }
    }
    return rng() % 4 == 0 ? "  " + s + " " : s;
}

void shuffled(std::vector<LibrarySnapshot::Entry>& rows, std::mt19937& rng) { std::shuffle(rows.begin(), rows.end(), rng); }

LibrarySnapshot reordered(const LibrarySnapshot& view, std::mt19937& rng) {
    std::vector<LibrarySnapshot::Entry> rows = view.rows();
    shuffled(rows, rng);
    return LibrarySnapshot(std::move(rows));
}

const char* kWords[] = {"love song", "hello world", "one more time", "the river", "blue moon", "sweet home", "open road",
                        "ocean eyes", "forever young", "piece of me"};

// One side's library. Songs, versions and tags are drawn from shared lists,
// so both sides hold some of the same things; `unique` keeps natural keys
// distinct within the side.
struct SideBuilder {
    std::mt19937& rng;
    int& serial;
    bool unique;
    TestLibrary lib;
    std::vector<std::string> versions;  // uuids of this side's versions
    std::unordered_map<std::string, std::string> versionIds;  // by the shared thing they are

    void build(const std::unordered_map<std::string, std::string>& sharedIds,
               std::unordered_map<std::string, std::string>& ids) {
        const auto idOf = [&](const std::string& thing) {
            // Some things have the same uuid on both sides already.
            const auto shared = sharedIds.find(thing);
            if (shared != sharedIds.end() && rng() % 5 == 0) return ids[thing] = shared->second;
            return ids[thing] = randomUuid(rng, serial);
        };
        for (int t = 0; t < 6; ++t) {
            if (rng() % 4 == 0) continue;
            lib.tag(idOf("tag" + std::to_string(t)), JsonValue(variant(rng, std::string(kWords[t]))));
            if (!unique && rng() % 5 == 0) lib.tag(randomUuid(rng, serial), JsonValue(variant(rng, std::string(kWords[t]))));
        }
        if (rng() % 6 == 0) lib.tag(randomUuid(rng, serial), JsonValue("   "));
        for (int s = 0; s < 10; ++s) {
            // The first four songs are on both sides, with their first version
            // (setlists list them); the others come and go.
            const bool core = s < 4;
            if (!core && rng() % 5 == 0) continue;
            const std::string song = idOf("song" + std::to_string(s));
            lib.song(song, JsonValue(variant(rng, kWords[s])));
            const int count = 1 + s % 3;
            for (int v = 0; v < count; ++v) {
                const bool coreVersion = core && v == 0;
                if (!coreVersion && rng() % 8 == 0) continue;  // a version only the other side has
                const std::string uuid = idOf("v" + std::to_string(s) + "-" + std::to_string(v));
                const unsigned kind = coreVersion ? 5 : rng() % 10;
                lib.score(uuid, song, kind == 0 ? std::nullopt : std::optional<std::string>("c" + std::to_string(s * 10 + v)),
                          kind == 1 ? "unloaded" : (s % 2 == 0 ? "text" : "pdf"));
                versions.push_back(uuid);
                versionIds["v" + std::to_string(s) + "-" + std::to_string(v)] = uuid;
            }
            if (rng() % 5 == 0) {
                const std::string extra = randomUuid(rng, serial);
                lib.score(extra, song, "x" + extra);
                versions.push_back(extra);
            }
            if (!unique && rng() % 6 == 0) {
                // A second copy of a song on one side, same content.
                const std::string twin = randomUuid(rng, serial);
                lib.song(twin, JsonValue(kWords[s])).score(randomUuid(rng, serial), twin, "c" + std::to_string(s * 10));
            }
        }
        for (int p = 0; p < 3; ++p) {
            if (versions.empty() || rng() % 4 == 0) continue;
            const std::string setlist = idOf("setlist" + std::to_string(p));
            std::vector<std::string> items;
            std::vector<std::pair<std::string, std::optional<std::string>>> rows;  // item, version or pause
            for (int k = 0; k < 4; ++k) {
                const std::string item = idOf("item" + std::to_string(p) + "-" + std::to_string(k));
                items.push_back(item);
                // The same things in the same order on both sides, unless a side
                // lacks one or the list is shuffled below.
                const auto version = versionIds.find("v" + std::to_string((p + k) % 4) + "-0");
                if ((k == 2 && p != 1) || version == versionIds.end()) {
                    rows.emplace_back(item, std::nullopt);
                } else {
                    rows.emplace_back(item, version->second);
                }
            }
            if (rng() % 4 == 0) std::shuffle(items.begin(), items.end(), rng);
            lib.setlist(setlist, JsonValue(variant(rng, std::string("gig ") + kWords[p])), JsonValue("2024-05-0" + std::to_string(p + 1)),
                        items);
            for (const auto& [item, version] : rows) {
                if (version) {
                    lib.songItem(item, setlist, JsonValue(*version));
                } else {
                    lib.otherItem(item, setlist, "pause", JsonValue(p == 0 ? "Break" : "Tune"));
                }
            }
        }
    }
};

struct LibraryPair {
    LibrarySnapshot local;
    LibrarySnapshot remote;
    RowIdSet taken;
};

LibraryPair randomPair(std::mt19937& rng, bool unique) {
    int serial = 0;
    std::unordered_map<std::string, std::string> remoteIds;
    std::unordered_map<std::string, std::string> localIds;
    SideBuilder remote{rng, serial, unique, {}, {}};
    remote.build({}, remoteIds);
    SideBuilder local{rng, serial, unique, {}, {}};
    local.build(remoteIds, localIds);
    LibraryPair pair{local.lib, remote.lib, {}};
    // Some remote uuids are soft-deleted rows of the local tables.
    for (const auto& [id, row] : pair.remote.rows()) {
        if (rng() % 12 == 0) pair.taken.insert(id);
    }
    return pair;
}

TEST(SyncPlansPropertyTest, JoinPlansDependOnlyOnTheLibrariesAndNeverClaimATargetTwice) {
    for (int seed = 0; seed < plansSeedCount(); ++seed) {
        std::mt19937 rng(9100 + seed);
        const LibraryPair pair = randomPair(rng, false);
        const JoinPlan plan = planJoin(pair.local, pair.remote, pair.taken);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(planJoin(reordered(pair.local, rng), reordered(pair.remote, rng), pair.taken), plan) << "seed " << seed;
        }
        for (const std::string& kind : plan.kinds()) {
            std::set<std::string> targets;
            for (const auto& [from, to] : plan.renamesOf(kind)) {
                EXPECT_TRUE(targets.insert(to).second) << "seed " << seed << ": " << kind << " " << to << " claimed twice";
                EXPECT_FALSE(pair.taken.contains(RowId(kind, to))) << "seed " << seed << ": taken " << to;
                EXPECT_FALSE(pair.local.contains(RowId(kind, to))) << "seed " << seed << ": local " << to;
                EXPECT_TRUE(pair.remote.contains(RowId(kind, to))) << "seed " << seed;
                EXPECT_TRUE(pair.local.contains(RowId(kind, from))) << "seed " << seed;
                EXPECT_FALSE(pair.remote.contains(RowId(kind, from))) << "seed " << seed;
            }
        }
        if (seed == 0) {
            EXPECT_FALSE(plan.isEmpty()) << "the generator shares nothing";
        }
    }
}

// A twin view: both sides' rows in one library, with their creators; a few
// rows of a third device.
struct TwinView {
    LibrarySnapshot view;
    RowOrigins origins;
};

TwinView randomTwinView(std::mt19937& rng, bool unique) {
    const LibraryPair pair = randomPair(rng, unique);
    std::vector<LibrarySnapshot::Entry> rows;
    RowOrigins origins;
    std::set<RowId> seen;
    for (const auto& [side, node] : {std::pair{&pair.local, "self"}, std::pair{&pair.remote, "twin"}}) {
        for (const auto& [id, row] : side->rows()) {
            if (!seen.insert(id).second) continue;  // a shared uuid is one row, created by the first side
            rows.emplace_back(id, row);
            const unsigned r = rng() % 20;
            if (r == 0) continue;  // no stamp
            origins.insertOrAssign(id, std::make_shared<const std::string>(r == 1 ? "third" : node));
        }
    }
    return TwinView{LibrarySnapshot(std::move(rows)), std::move(origins)};
}

RowOrigins reorderedOrigins(const RowOrigins& origins, std::mt19937& rng) {
    std::vector<RowOrigins::Entry> entries = origins.entries();
    std::shuffle(entries.begin(), entries.end(), rng);
    RowOrigins out;
    for (auto& [id, node] : entries) out.insertOrAssign(id, node);
    return out;
}

// The library after the engine applied a twin plan: what referred to a loser
// refers to its winner, losers are gone, and so are the items of a folded setlist.
LibrarySnapshot fold(const LibrarySnapshot& view, const TwinMergePlan& plan) {
    const auto winnerOf = [&](const char* kind, const JsonValue* v) -> std::optional<JsonValue> {
        if (v == nullptr || !v->isString()) return std::nullopt;
        const auto& merges = plan.mergesOf(kind);
        const auto it = merges.find(v->asString());
        if (it == merges.end()) return std::nullopt;
        return JsonValue(it->second);
    };
    const std::vector<std::pair<std::string, std::vector<std::pair<const char*, const char*>>>> refs = {
        {"song", {{"collection", "collection"}}},
        {"setlist", {{"collection", "collection"}}},
        {"song_tag", {{"tag", "tag"}, {"song", "song"}}},
        {"media_link", {{"song", "song"}}},
        {"score", {{"song", "song"}}},
        {"setlist_item", {{"score", "score"}}},
        {"setlist_tag_link", {{"tag", "setlist_tag"}}},
    };
    std::vector<LibrarySnapshot::Entry> rows;
    for (const auto& [id, row] : view.rows()) {
        if (plan.mergesOf(id.kind()).contains(id.uuid())) continue;
        if (id.kind() == "setlist_item" && winnerOf("setlist", row.field("setlist"))) continue;
        std::vector<PlainRow::Field> fields = row.fields();
        for (const auto& [kind, fieldRefs] : refs) {
            if (kind != id.kind()) continue;
            for (auto& [name, value] : fields) {
                for (const auto& [field, target] : fieldRefs) {
                    if (name == field) {
                        if (auto w = winnerOf(target, &value)) value = *w;
                    }
                }
            }
        }
        rows.emplace_back(id, PlainRow(std::move(fields), row.content()));
    }
    return LibrarySnapshot(std::move(rows));
}

TEST(SyncPlansPropertyTest, TwinPlansDependOnlyOnTheViewAndFoldOnce) {
    const std::set<std::string> twins = {"self", "twin"};
    int folded = 0;
    for (int seed = 0; seed < plansSeedCount(); ++seed) {
        for (bool unique : {false, true}) {
            std::mt19937 rng(4700 + seed);
            const TwinView tv = randomTwinView(rng, unique);
            const TwinMergePlan plan = planTwinMerge(tv.view, twins, "self", tv.origins);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(planTwinMerge(reordered(tv.view, rng), twins, "self", reorderedOrigins(tv.origins, rng)), plan)
                    << "seed " << seed;
            }
            for (const std::string& kind : plan.kinds()) {
                std::set<std::string> losers;
                for (const auto& [loser, winner] : plan.mergesOf(kind)) losers.insert(loser);
                for (const auto& [loser, winner] : plan.mergesOf(kind)) {
                    EXPECT_TRUE(tv.view.contains(RowId(kind, loser))) << "seed " << seed;
                    EXPECT_TRUE(tv.view.contains(RowId(kind, winner))) << "seed " << seed;
                    EXPECT_FALSE(losers.contains(winner)) << "seed " << seed << ": " << winner << " loses and wins";
                }
            }
            // Both songs of a fold have all their versions folded, each version
            // pair's winner chosen on its own.
            std::set<std::string> foldedVersions;
            for (const auto& [loser, winner] : plan.mergesOf("score")) {
                foldedVersions.insert(loser);
                foldedVersions.insert(winner);
            }
            for (const auto& [loser, winner] : plan.mergesOf("song")) {
                for (const auto& [id, row] : tv.view.rows()) {
                    const JsonValue* song = row.field("song");
                    if (id.kind() == "score" && song && song->isString() &&
                        (song->asString() == loser || song->asString() == winner)) {
                        EXPECT_TRUE(foldedVersions.contains(id.uuid())) << "seed " << seed;
                    }
                }
            }
            folded += static_cast<int>(plan.summary().canzoni);
            if (!unique) continue;
            const LibrarySnapshot after = fold(tv.view, plan);
            const TwinMergePlan again = planTwinMerge(after, twins, "self", tv.origins);
            EXPECT_TRUE(again.isEmpty()) << "seed " << seed << ": " << again.toString();
        }
    }
    EXPECT_GT(folded, 0) << "the generator makes no twins";
}

// The plans of fixed random pairs, pinned: a faster planner must pair,
// rename and fold exactly the same rows.
TEST(SyncPlansPropertyTest, ThePlansOfFixedPairsArePinned) {
    Sha256Stream digest;
    const auto add = [&](const std::string& kind, const UuidRenames& map) {
        digest.update(kind);
        for (const auto& [from, to] : map) {
            digest.update(from);
            digest.update(std::string_view("\0", 1));
            digest.update(to);
            digest.update(std::string_view("\1", 1));
        }
    };
    const std::set<std::string> twins = {"self", "twin"};
    for (int seed = 0; seed < 25; ++seed) {
        for (bool unique : {false, true}) {
            std::mt19937 rng(5300 + seed);
            const LibraryPair pair = randomPair(rng, unique);
            const JoinPlan join = planJoin(pair.local, pair.remote, pair.taken);
            for (const std::string& kind : join.kinds()) add(kind, join.renamesOf(kind));
            const TwinView tv = randomTwinView(rng, unique);
            const TwinMergePlan twin = planTwinMerge(tv.view, twins, "self", tv.origins);
            for (const std::string& kind : twin.kinds()) add(kind, twin.mergesOf(kind));
        }
    }
    EXPECT_EQ(digest.finishHex(), "7c3a16e434e41af507590ffba70bbffdebed0f68bd279a019729fb8c3e8b661e");
}

}  // namespace
}  // namespace bramet
