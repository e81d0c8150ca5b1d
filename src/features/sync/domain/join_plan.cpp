/*
 * Plans which local rows take over the id of a remote row, so that rows with the same content can
 * meet under one id. planJoin indexes both snapshots and runs JoinPlanner once: rows are paired by
 * natural keys, songs by the votes of their matched versions, and setlist items by their place in
 * paired setlists. The steps write to shared arrays of renames and claims that later steps read,
 * and ties are settled by uuid, not by row order. The renames that survive end up in KindUuidMaps,
 * which groups them by kind and feeds the summary.
 */
#include "features/sync/domain/join_plan.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "features/sync/domain/natural_keys.hpp"

namespace bramet {

namespace {

using namespace naturalkeys;

std::size_t joinHashMix(std::size_t seed, std::size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

const UuidRenames& noRenames() {
    static const UuidRenames empty;
    return empty;
}

bool joinUtf16Less(std::string_view a, std::string_view b) { return synctext::compareUtf16(a, b) < 0; }

using Entry = LibrarySnapshot::Entry;
using KeyFn = std::function<std::optional<std::string>(const PlainRow&)>;

// The kinds a plan reads; the others are not indexed.
const std::vector<std::string_view>& joinIndexedKinds() {
    // A kind matched by plan() has to be listed here, and in JoinPlan::kindOrder too, where an
    // unknown kind sorts after the known ones.
    static const std::vector<std::string_view> kinds = {"collection", "tag",     "setlist_tag", "score",
                                                        "song",       "setlist", "setlist_item"};
    return kinds;
}

// Uuids are views into the two snapshots throughout, and the bookkeeping of
// renames and claims lies in flat arrays by row position: a plan of a large
// library looks rows up hundreds of thousands of times.
class JoinPlanner {
public:
    // The taken set is held by reference and rows are known by position, so the set and both
    // snapshots must outlive the planner and stay unchanged. Every local row starts without a
    // rename and every remote row unclaimed, its use not yet looked up.
    JoinPlanner(const LibrarySnapshot& local, const LibrarySnapshot& remote, const RowIdSet& taken)
        : _local(local, joinIndexedKinds()),
          _remote(remote, joinIndexedKinds()),
          _taken(taken),
          _renameTo(local.size(), kNone),
          _claimed(remote.size(), 0),
          _used(remote.size(), kUnknown),
          _localScores(_local.kind("score")),
          _remoteScores(_remote.kind("score")),
          _localItems(_local.kind("setlist_item")),
          _remoteItems(_remote.kind("setlist_item")) {}

    // The order of steps is binding. Songs are joined through the versions matched before them,
    // and matchSongs may take version renames back; setlist keys name versions by their remote
    // counterpart and are memoized, so they are built only once those renames are final. Items
    // come last because they are compared inside setlists already paired.
    JoinPlan plan() {
        matchByKey("collection", nameKey, nameKey);
        matchByKey("tag", nameKey, nameKey);
        matchByKey("setlist_tag", nameKey, nameKey);
        matchByKey("score", contentKey, contentKey);
        matchSongs();
        matchByKey(
            "setlist", [this](const PlainRow& row) { return setlistKey(row, false); },
            [this](const PlainRow& row) { return setlistKey(row, true); });
        matchItems();
        std::vector<std::pair<std::string, UuidRenames>> renames;
        for (const auto& [kind, renamed] : _renamed) {
            std::vector<std::pair<std::string_view, std::string_view>> pairs;
            pairs.reserve(renamed.size());
            for (const std::uint32_t at : renamed) {
                const std::int32_t to = _renameTo[at];
                if (to == kNone) continue;
                pairs.emplace_back(_local.snapshot().rows()[at].first.uuid(),
                                   _remote.snapshot().rows()[static_cast<std::size_t>(to)].first.uuid());
            }
            renames.emplace_back(std::string(kind), toUuidRenames(std::move(pairs)));
        }
        return JoinPlan(std::move(renames));
    }

private:
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int8_t kUnknown = -1;

    std::size_t localAt(const Entry* e) const { return _local.positionOf(e); }
    std::size_t remoteAt(const Entry* e) const { return _remote.positionOf(e); }

    // A remote row's id in the local tables or library.
    bool isUsed(const Entry& remote) {
        // Looked up once and kept: the answer depends on the local snapshot and the taken ids,
        // which don't change during planning.
        std::int8_t& used = _used[remoteAt(&remote)];
        if (used == kUnknown) {
            used = _local.has(remote.first.kind(), remote.first.uuid()) || _taken.contains(remote.first) ? 1 : 0;
        }
        return used == 1;
    }
    // Claims keep the plan one to one: no two local rows are renamed to the same remote row.
    bool isClaimed(const Entry& remote) const { return _claimed[remoteAt(&remote)] != 0; }
    bool isAvailable(const Entry& remote) { return !isUsed(remote) && !isClaimed(remote); }

    // The remote row a local row is renamed to, or nullptr.
    const Entry* renameOf(const Entry& local) const {
        const std::int32_t to = _renameTo[localAt(&local)];
        return to == kNone ? nullptr : &_remote.snapshot().rows()[static_cast<std::size_t>(to)];
    }

    // Records the target and claims the remote row; the caller must have checked that the remote
    // row is free. The kind is stored as a view, so its text must outlive the planner, as the
    // literals passed here do.
    void rename(std::string_view kind, const Entry& local, const Entry& remote) {
        std::int32_t& to = _renameTo[localAt(&local)];
        if (to == kNone) {
            auto list = std::find_if(_renamed.begin(), _renamed.end(), [&](const auto& e) { return e.first == kind; });
            if (list == _renamed.end()) list = _renamed.insert(_renamed.end(), {kind, {}});
            list->second.push_back(static_cast<std::uint32_t>(localAt(&local)));
        }
        to = static_cast<std::int32_t>(remoteAt(&remote));
        _claimed[remoteAt(&remote)] = 1;
    }
    // Frees the remote row for others as well, but leaves the local position in _renamed, where
    // plan() skips it for having no target.
    void unrename(const Entry& local, const Entry& remote) {
        _renameTo[localAt(&local)] = kNone;
        _claimed[remoteAt(&remote)] = 0;
    }

    // Pairs the rows of one kind that share a key. Local rows are grouped by key first; remote
    // rows then join only groups that exist. With locals a1, a2, a3 and remotes b1, b2 under one
    // key, a1 goes to b1 and a2 to b2, while a3 keeps its id.
    void matchByKey(std::string_view kind, const KeyFn& localKey, const KeyFn& remoteKey) {
        struct Group {
            KeyedRows<const Entry*> local;
            KeyedRows<const Entry*> remote;
        };
        const SnapshotIndex::KindRef remoteKind = _remote.kind(kind);
        FlatTextMap<std::string, Group> groups;
        groups.reserve(_local.rowsOf(kind).size());
        for (const Entry* e : _local.rowsOf(kind)) {
            // A row with a remote row of its id is already the same row on both sides, so it needs
            // no rename.
            if (SnapshotIndex::has(remoteKind, e->first.uuid())) continue;
            if (auto key = localKey(e->second)) groups.tryEmplace(std::move(*key)).first.local.push_back(e);
        }
        if (groups.empty()) return;
        for (const Entry* e : SnapshotIndex::rowsOf(remoteKind)) {
            // A remote id in use locally can't be a target, as the renamed row would collide with
            // the one that has it.
            if (isUsed(*e) || isClaimed(*e)) continue;
            auto key = remoteKey(e->second);
            if (!key) continue;
            if (Group* group = groups.find(*key)) group->remote.push_back(e);
        }
        const auto byUuid = [](const Entry* a, const Entry* b) { return joinUtf16Less(a->first.uuid(), b->first.uuid()); };
        // Keys are taken in any order: a uuid lies under one key only, so the
        // pairs of two keys never compete and the plan is the same.
        for (auto& [key, group] : groups) {
            if (group.remote.empty()) continue;
            if (group.local.size() == 1 && group.remote.size() == 1) {
                rename(kind, *group.local.only(), *group.remote.only());
                continue;
            }
            std::vector<const Entry*>& local = group.local.all();
            std::vector<const Entry*>& remote = group.remote.all();
            std::sort(local.begin(), local.end(), byUuid);
            std::sort(remote.begin(), remote.end(), byUuid);
            const std::size_t n = std::min(local.size(), remote.size());
            for (std::size_t k = 0; k < n; ++k) rename(kind, *local[k], *remote[k]);
        }
    }

    // The remote version a local version is, by a planned rename or by id
    // (a version with a remote row of its id is never renamed).
    const Entry* remoteScoreOf(const Entry& local) const {
        if (const Entry* to = renameOf(local)) return to;
        return SnapshotIndex::find(_remoteScores, local.first.uuid());
    }
    // An id unknown locally is tried on the remote side as it stands, since a local item may name
    // a version that only the remote has.
    const Entry* remoteScoreOf(std::string_view uuid) const {
        const Entry* local = SnapshotIndex::find(_localScores, uuid);
        if (local != nullptr) return remoteScoreOf(*local);
        return SnapshotIndex::find(_remoteScores, uuid);
    }

    // Joins local songs to remote ones by vote: a local version with a remote counterpart votes
    // for the song that counterpart belongs to. Songs with more matched versions choose first, and
    // one left without a target gives back its versions' renames. If A with three matches and B
    // with one both vote only for R, A takes R and the rename of B's version is undone.
    void matchSongs() {
        const SnapshotIndex::KindRef remoteSongs = _remote.kind("song");
        const SnapshotIndex::KindRef localSongs = _local.kind("song");
        // The local versions of each song, as a chain by row position.
        constexpr std::uint32_t kEnd = ~std::uint32_t{0};
        // firstVersion is read at a song's position and nextVersion at a version's. Versions at
        // rows 4 and 7 of the song at row 2 give firstVersion[2] = 7, nextVersion[7] = 4 and
        // nextVersion[4] = kEnd.
        std::vector<std::uint32_t> firstVersion(_local.snapshot().size(), kEnd);
        std::vector<std::uint32_t> nextVersion(_local.snapshot().size(), kEnd);
        for (const Entry* e : SnapshotIndex::rowsOf(_localScores)) {
            const auto song = songOf(e->second);
            const Entry* songRow = song ? SnapshotIndex::find(localSongs, *song) : nullptr;
            if (songRow == nullptr) continue;
            const std::size_t v = localAt(e);
            nextVersion[v] = firstVersion[localAt(songRow)];
            firstVersion[localAt(songRow)] = static_cast<std::uint32_t>(v);
        }
        const auto& localRows = _local.snapshot().rows();
        struct Candidate {
            const Entry* song;
            std::vector<std::pair<const Entry*, const Entry*>> matched;  // local version, remote counterpart
            std::vector<std::pair<const Entry*, int>> votes;             // remote song, votes
        };
        std::vector<Candidate> songs;
        for (const Entry* e : SnapshotIndex::rowsOf(localSongs)) {
            if (SnapshotIndex::has(remoteSongs, e->first.uuid())) continue;
            Candidate c{e, {}, {}};
            {
                for (std::uint32_t at = firstVersion[localAt(e)]; at != kEnd; at = nextVersion[at]) {
                    const Entry* v = &localRows[at];
                    const Entry* counterpart = remoteScoreOf(*v);
                    if (counterpart == nullptr) continue;
                    const auto song = songOf(counterpart->second);
                    const Entry* remoteSong = song ? SnapshotIndex::find(remoteSongs, *song) : nullptr;
                    // A song already in use locally gets no vote, but the pair of versions is
                    // still recorded below so that its rename can be undone.
                    if (remoteSong != nullptr && !isUsed(*remoteSong)) {
                        auto vote = std::find_if(c.votes.begin(), c.votes.end(), [&](const auto& p) { return p.first == remoteSong; });
                        if (vote == c.votes.end()) {
                            c.votes.emplace_back(remoteSong, 1);
                        } else {
                            ++vote->second;
                        }
                    }
                    c.matched.emplace_back(v, counterpart);
                }
            }
            songs.push_back(std::move(c));
        }
        // The uuid breaks ties, since std::sort doesn't keep equal elements in order and an
        // earlier song can claim what a later one wants.
        std::sort(songs.begin(), songs.end(), [](const Candidate& a, const Candidate& b) {
            if (a.matched.size() != b.matched.size()) return a.matched.size() > b.matched.size();
            return joinUtf16Less(a.song->first.uuid(), b.song->first.uuid());
        });
        for (const Candidate& c : songs) {
            const Entry* best = nullptr;
            int bestVotes = 0;
            for (const auto& [song, votes] : c.votes) {
                if (isClaimed(*song)) continue;
                // Votes of 2 for r2, 2 for r1 and 1 for r3 choose r1, the smaller uuid of the tied
                // pair, in whatever order the votes were cast.
                if (best == nullptr || votes > bestVotes ||
                    (votes == bestVotes && joinUtf16Less(song->first.uuid(), best->first.uuid()))) {
                    best = song;
                    bestVotes = votes;
                }
            }
            if (best != nullptr) {
                rename("song", *c.song, *best);
                continue;
            }
            // No song to join: its versions stay rows of their own.
            for (const auto& [version, counterpart] : c.matched) {
                // A version with a remote row of its own id was never renamed, so it has nothing
                // to undo; for the others the counterpart came from a rename.
                if (SnapshotIndex::has(_remoteScores, version->first.uuid())) continue;
                unrename(*version, *counterpart);
            }
        }
    }

    // The key of a setlist item: its version (on the local side named by the
    // remote counterpart), or the kind and label of a pause or a note. A
    // version's key is a view into the snapshots; only the rare pause or
    // note key is built.
    struct ItemKey {
        bool present = false;
        std::string_view view;
        std::string owned;
        std::string_view text() const { return owned.empty() ? view : std::string_view(owned); }
        friend bool operator==(const ItemKey& a, const ItemKey& b) {
            // Two absent keys count as equal, so in matchItems two items without a key can be
            // paired.
            return a.present == b.present && (!a.present || a.text() == b.text());
        }
    };
    // Brings both sides to remote ids. If local version v1 is renamed to r9, a local item with v1
    // and a remote item with r9 both get the key r9; a local version without a counterpart keeps
    // its own id.
    ItemKey scoreOfItem(const PlainRow* item, bool isRemote) const {
        ItemKey key;
        if (item == nullptr) return key;
        if (const auto score = textField(*item, "score")) {
            key.present = true;
            key.view = *score;
            if (!isRemote) {
                if (const Entry* counterpart = remoteScoreOf(*score)) key.view = counterpart->first.uuid();
            }
            return key;
        }
        if (auto other = nonSongItemKey(item->field("kind"), item->field("label"))) {
            key.present = true;
            key.owned = std::move(*other);
        }
        return key;
    }
    // An item's key, made once: a setlist's key and the pairing of its
    // items both read it.
    const ItemKey& itemKeyOf(const Entry* item, bool isRemote) const {
        static const ItemKey absent;
        if (item == nullptr) return absent;
        std::vector<std::int32_t>& memo = isRemote ? _remoteItemKey : _localItemKey;
        if (memo.empty()) memo.assign((isRemote ? _remote : _local).snapshot().size(), kNone);
        std::int32_t& slot = memo[(isRemote ? _remote : _local).positionOf(item)];
        if (slot == kNone) {
            slot = static_cast<std::int32_t>(_itemKeys.size());
            _itemKeys.push_back(scoreOfItem(&item->second, isRemote));
        }
        return _itemKeys[static_cast<std::size_t>(slot)];
    }
    const ItemKey& itemKeyOf(std::string_view uuid, bool isRemote) const {
        return itemKeyOf(SnapshotIndex::find(isRemote ? _remoteItems : _localItems, uuid), isRemote);
    }

    // Joins name, date and the items' keys in order, so two setlists match only if they hold the
    // same versions, pauses and notes in the same sequence. A missing item list gives the same key
    // as an empty one.
    std::optional<std::string> setlistKey(const PlainRow& row, bool isRemote) const {
        auto name = nameKey(row);
        if (!name) return std::nullopt;
        std::string key = std::move(*name);
        key.push_back(kPartSeparator);
        key += textForm(row.field("date"));
        key.push_back(kPartSeparator);
        const JsonValue* items = row.field("items");
        if (items == nullptr || !items->isList()) return key;
        bool first = true;
        for (const JsonValue& item : items->asList()) {
            const ItemKey& itemKey = item.isString() ? itemKeyOf(item.asString(), isRemote) : itemKeyOf(textForm(&item), isRemote);
            // One item that can't be identified leaves the whole setlist without a key, rather
            // than letting it match on the rest.
            if (!itemKey.present) return std::nullopt;
            if (!first) key.push_back(kItemSeparator);
            first = false;
            key += itemKey.text();
        }
        return key;
    }

    // Pairs items by their place in setlists that are the same on both sides, by id or by rename.
    // Local items i1, i2, i3 against j1, j2 compare i1 with j1 and i2 with j2; i3 keeps its id. A
    // differing key leaves that one pair alone without shifting the later ones.
    void matchItems() {
        std::vector<std::pair<const Entry*, const Entry*>> pairs;  // local setlist, remote setlist
        const SnapshotIndex::KindRef remoteSetlists = _remote.kind("setlist");
        for (const Entry* e : _local.rowsOf("setlist")) {
            if (const Entry* same = SnapshotIndex::find(remoteSetlists, e->first.uuid())) {
                pairs.emplace_back(e, same);
            } else if (const Entry* to = renameOf(*e)) {
                pairs.emplace_back(e, to);
            }
        }
        // An item listed in two setlists takes the first fitting partner, so the setlists are
        // visited in a fixed order.
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return joinUtf16Less(a.first->first.uuid(), b.first->first.uuid()); });
        std::vector<std::string> localOwned;
        std::vector<std::string> remoteOwned;
        for (const auto& [localSetlist, remoteSetlist] : pairs) {
            const std::vector<std::string_view> localItems = itemViewsOf(localSetlist->second, localOwned);
            const std::vector<std::string_view> remoteItems = itemViewsOf(remoteSetlist->second, remoteOwned);
            const std::size_t n = std::min(localItems.size(), remoteItems.size());
            for (std::size_t k = 0; k < n; ++k) {
                const Entry* a = SnapshotIndex::find(_localItems, localItems[k]);
                const Entry* b = SnapshotIndex::find(_remoteItems, remoteItems[k]);
                // Only a row of the library is renamed, and only once.
                if (a == nullptr || b == nullptr || SnapshotIndex::has(_remoteItems, a->first.uuid())) continue;
                if (renameOf(*a) != nullptr) continue;
                if (itemKeyOf(a, false) != itemKeyOf(b, true)) continue;
                if (isAvailable(*b)) rename("setlist_item", *a, *b);
            }
        }
    }

    // Members are initialised in the order declared here: the KindRef members at the end are taken
    // from _local and _remote, which must come before them.
    SnapshotIndex _local;
    SnapshotIndex _remote;
    const RowIdSet& _taken;
    std::vector<std::int32_t> _renameTo;  // by local position: the remote position, or kNone
    std::vector<std::uint8_t> _claimed;   // by remote position
    std::vector<std::int8_t> _used;       // by remote position: 1, 0 or kUnknown
    // The local positions renamed of each kind, in the order planning reaches them.
    std::vector<std::pair<std::string_view, std::vector<std::uint32_t>>> _renamed;
    // Item keys by item position (an index into _itemKeys, or kNone).
    mutable std::vector<std::int32_t> _localItemKey;
    mutable std::vector<std::int32_t> _remoteItemKey;
    // A deque, because itemKeyOf hands out references and a later push_back must not move earlier
    // keys; matchItems compares two such references at once.
    mutable std::deque<ItemKey> _itemKeys;
    SnapshotIndex::KindRef _localScores;
    SnapshotIndex::KindRef _remoteScores;
    SnapshotIndex::KindRef _localItems;
    SnapshotIndex::KindRef _remoteItems;
};

}  // namespace

std::size_t JoinSummary::hash() const {
    std::size_t h = 0;
    for (std::int64_t v : {canzoni, versioni, etichette, raccolte, scalette}) h = joinHashMix(h, std::hash<std::int64_t>{}(v));
    return h;
}

std::string JoinSummary::toString() const {
    return "JoinSummary(canzoni: " + std::to_string(canzoni) + ", versioni: " + std::to_string(versioni) +
           ", etichette: " + std::to_string(etichette) + ", raccolte: " + std::to_string(raccolte) +
           ", scalette: " + std::to_string(scalette) + ")";
}

// Keeps only kinds with renames, one map each; a kind given twice keeps the later non-empty map.
// Equality relies on both.
KindUuidMaps::KindUuidMaps(std::vector<std::pair<std::string, UuidRenames>> maps,
                           const std::vector<std::string_view>& kindOrder) {
    // A kind missing from kindOrder ranks past the last one, and the stable sort keeps such kinds
    // in the order they came.
    const auto rank = [&](const std::string& kind) {
        const auto it = std::find(kindOrder.begin(), kindOrder.end(), kind);
        return static_cast<std::size_t>(it - kindOrder.begin());
    };
    for (auto& [kind, map] : maps) {
        if (map.empty()) continue;
        auto shared = std::make_shared<const UuidRenames>(std::move(map));
        // Named again: clang 14 captures no structured binding in a lambda.
        const std::string& name = kind;
        auto same = std::find_if(_maps.begin(), _maps.end(), [&](const Entry& e) { return e.first == name; });
        if (same != _maps.end()) {
            same->second = std::move(shared);
        } else {
            _maps.emplace_back(std::move(kind), std::move(shared));
        }
    }
    std::stable_sort(_maps.begin(), _maps.end(), [&](const Entry& a, const Entry& b) { return rank(a.first) < rank(b.first); });
}

const UuidRenames& KindUuidMaps::of(std::string_view kind) const {
    for (const Entry& e : _maps) {
        if (e.first == kind) return *e.second;
    }
    return noRenames();
}

std::vector<std::string> KindUuidMaps::kinds() const {
    std::vector<std::string> kinds;
    for (const Entry& e : _maps) kinds.push_back(e.first);
    return kinds;
}

bool operator==(const KindUuidMaps& a, const KindUuidMaps& b) {
    if (a._maps.size() != b._maps.size()) return false;
    for (const auto& [kind, map] : a._maps) {
        // A kind that b lacks yields the empty map, which differs from a's since empty maps are
        // never stored; with equal sizes one direction is therefore enough.
        if (b.of(kind) != *map) return false;
    }
    return true;
}

std::size_t KindUuidMaps::hash() const {
    // Sums, unlike chained mixing, give the same value for entries and kinds in any order, in
    // keeping with equality; the two ids of a pair are still mixed, so from and to aren't
    // interchangeable.
    std::size_t h = _maps.size();
    for (const auto& [kind, map] : _maps) {
        std::size_t entries = map->size();
        for (const auto& [from, to] : *map) entries += joinHashMix(std::hash<std::string>{}(from), std::hash<std::string>{}(to));
        h += joinHashMix(std::hash<std::string>{}(kind), entries);
    }
    return h;
}

const std::vector<std::string_view>& JoinPlan::kindOrder() {
    static const std::vector<std::string_view> order = {"collection", "tag",     "setlist_tag", "score",
                                                        "song",       "setlist", "setlist_item"};
    return order;
}

JoinPlan::JoinPlan(std::vector<std::pair<std::string, UuidRenames>> renames)
    : _renames(std::move(renames), kindOrder()) {}

JoinSummary JoinPlan::summary() const {
    // The initialisers are positional and must follow the order of JoinSummary's fields. Two
    // renamed tags and one renamed setlist tag count as 3; renamed setlist items are not counted.
    return JoinSummary{_renames.count("song"), _renames.count("score"),
                       _renames.count("tag") + _renames.count("setlist_tag"), _renames.count("collection"),
                       _renames.count("setlist")};
}

std::string JoinPlan::toString() const { return "JoinPlan(" + summary().toString() + ")"; }

// A planner serves one call, because its claims and memoized keys hold for this pair of snapshots
// only.
JoinPlan planJoin(const LibrarySnapshot& local, const LibrarySnapshot& remote, const RowIdSet& taken) {
    return JoinPlanner(local, remote, taken).plan();
}

}  // namespace bramet
