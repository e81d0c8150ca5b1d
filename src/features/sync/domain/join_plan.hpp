#pragma once

// The first link of a device that already has a library to a sync folder
// that holds another device's library: the same songs, tags and setlists
// exist on both sides under different uuids. `planJoin` finds, for local
// rows without a row of the same id on the remote side, the remote row that
// is the same thing by its natural key, and plans to rename the local row
// to the remote uuid; the engine renames in the tables before the first
// merge, so that the merge sees one row per thing. Matching is greedy and
// deterministic (kinds in a fixed order, candidates in uuid order); no
// remote row is the target of two renames, nor of one while a local row,
// soft-deleted ones included, uses its uuid. Pure; any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/uuid_renames.hpp"
#include "features/sync/domain/visible_rows.hpp"

namespace bramet {


// What a join or a twin merge matched, for logs and the report the user sees.
struct JoinSummary {
    std::int64_t canzoni = 0;    // songs
    std::int64_t versioni = 0;   // versions
    std::int64_t etichette = 0;  // tags and setlist folders
    std::int64_t raccolte = 0;   // collections
    std::int64_t scalette = 0;   // setlists

    friend bool operator==(const JoinSummary&, const JoinSummary&) = default;
    std::size_t hash() const;
    // "JoinSummary(canzoni: 1, versioni: 2, etichette: 0, raccolte: 0, scalette: 0)"
    std::string toString() const;
};

// A map of kinds to uuid maps that keeps only the kinds that hold something,
// in a fixed order of kinds (others after them, in the order given). The
// join and the twin plans are both made of one.
class KindUuidMaps {
public:
    using Entry = std::pair<std::string, std::shared_ptr<const UuidRenames>>;

    KindUuidMaps() = default;
    KindUuidMaps(std::vector<std::pair<std::string, UuidRenames>> maps, const std::vector<std::string_view>& kindOrder);

    // The kind's map, or the shared empty map.
    const UuidRenames& of(std::string_view kind) const;
    std::vector<std::string> kinds() const;
    bool isEmpty() const { return _maps.empty(); }
    std::int64_t count(std::string_view kind) const { return static_cast<std::int64_t>(of(kind).size()); }

    // The same kinds with equal maps, in any order.
    friend bool operator==(const KindUuidMaps& a, const KindUuidMaps& b);
    // Independent of the order of kinds and entries.
    std::size_t hash() const;

private:
    std::vector<Entry> _maps;
};

class JoinPlan {
public:
    // The kinds a join renames, in the order planning reaches them.
    static const std::vector<std::string_view>& kindOrder();

    JoinPlan() = default;
    // Kinds whose map is empty are dropped.
    explicit JoinPlan(std::vector<std::pair<std::string, UuidRenames>> renames);

    // Local uuid -> remote uuid for a kind; empty when it has none.
    const UuidRenames& renamesOf(std::string_view kind) const { return _renames.of(kind); }
    // The kinds with renames, in planning order: collection, tag,
    // setlist_tag, score, song, setlist, setlist_item.
    std::vector<std::string> kinds() const { return _renames.kinds(); }
    bool isEmpty() const { return _renames.isEmpty(); }
    // Songs, versions, tags with setlist folders, collections and setlists
    // renamed (setlist items are not counted).
    JoinSummary summary() const;

    friend bool operator==(const JoinPlan& a, const JoinPlan& b) { return a._renames == b._renames; }
    // "JoinPlan(JoinSummary(…))"
    std::string toString() const;

private:
    KindUuidMaps _renames;
};

// `local`: the library; `remote`: the plain view of the merged remote
// state; `taken`: the ids the local tables hold in any form (soft-deleted
// rows included) of the kinds collection, song, score, tag, setlist_tag,
// setlist and setlist_item. Never fails; rows without a usable key stay as
// they are.
JoinPlan planJoin(const LibrarySnapshot& local, const LibrarySnapshot& remote, const RowIdSet& taken);

}  // namespace bramet
