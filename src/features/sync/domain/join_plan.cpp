#include "features/sync/domain/join_plan.hpp"

#include <algorithm>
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

// Uuids are views into the two snapshots throughout: a plan of a large
// library looks rows up hundreds of thousands of times.
class JoinPlanner {
public:
    JoinPlanner(const LibrarySnapshot& local, const LibrarySnapshot& remote, const RowIdSet& taken)
        : _local(local), _remote(remote), _taken(taken) {}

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
        for (const auto& [kind, map] : _renames) renames.emplace_back(std::string(kind), toUuidRenames(map));
        return JoinPlan(std::move(renames));
    }

private:
    // A remote row's id in the local tables or library.
    bool isUsed(const Entry& remote) const {
        return _local.has(remote.first.kind(), remote.first.uuid()) || _taken.contains(remote.first);
    }
    bool isClaimed(std::string_view kind, std::string_view uuid) const {
        const auto it = _claimed.find(kind);
        return it != _claimed.end() && it->second.contains(uuid);
    }
    bool isAvailable(std::string_view kind, std::string_view uuid) const {
        const Entry* e = _remote.find(kind, uuid);
        return e != nullptr && !isUsed(*e) && !isClaimed(kind, uuid);
    }

    void rename(std::string_view kind, std::string_view localUuid, std::string_view remoteUuid) {
        _renames[kind][localUuid] = remoteUuid;
        _claimed[kind].insert(remoteUuid);
    }

    void matchByKey(std::string_view kind, const KeyFn& localKey, const KeyFn& remoteKey) {
        struct Group {
            KeyedRows<std::string_view> local;
            KeyedRows<std::string_view> remote;
        };
        FlatTextMap<std::string, Group> groups;
        groups.reserve(_local.rowsOf(kind).size());
        for (const Entry* e : _local.rowsOf(kind)) {
            if (_remote.has(kind, e->first.uuid())) continue;
            if (auto key = localKey(e->second)) groups.tryEmplace(std::move(*key)).first.local.push_back(e->first.uuid());
        }
        if (groups.empty()) return;
        for (const Entry* e : _remote.rowsOf(kind)) {
            if (isUsed(*e) || isClaimed(kind, e->first.uuid())) continue;
            auto key = remoteKey(e->second);
            if (!key) continue;
            if (Group* group = groups.find(*key)) group->remote.push_back(e->first.uuid());
        }
        // Keys are taken in any order: a uuid lies under one key only, so the
        // pairs of two keys never compete and the plan is the same.
        for (auto& [key, group] : groups) {
            if (group.remote.empty()) continue;
            if (group.local.size() == 1 && group.remote.size() == 1) {
                rename(kind, group.local.only(), group.remote.only());
                continue;
            }
            std::vector<std::string_view>& local = group.local.all();
            std::vector<std::string_view>& remote = group.remote.all();
            std::sort(local.begin(), local.end(), joinUtf16Less);
            std::sort(remote.begin(), remote.end(), joinUtf16Less);
            const std::size_t n = std::min(local.size(), remote.size());
            for (std::size_t k = 0; k < n; ++k) rename(kind, local[k], remote[k]);
        }
    }

    // The remote version a local version is, by id or by a planned rename.
    std::optional<std::string_view> remoteScoreOf(std::string_view uuid) const {
        if (const Entry* same = _remote.find("score", uuid)) return same->first.uuid();
        const auto kind = _renames.find("score");
        if (kind == _renames.end()) return std::nullopt;
        const std::string_view* to = kind->second.find(uuid);
        if (to == nullptr) return std::nullopt;
        return *to;
    }

    void matchSongs() {
        // The local versions of each song.
        FlatTextMap<std::string_view, std::vector<std::string_view>> versionsOf;
        versionsOf.reserve(_local.rowsOf("song").size());
        for (const Entry* e : _local.rowsOf("score")) {
            if (const auto song = songOf(e->second)) versionsOf[*song].push_back(e->first.uuid());
        }
        struct Candidate {
            std::string_view uuid;
            std::vector<std::pair<std::string_view, std::string_view>> matched;  // local version, remote counterpart
            std::vector<std::pair<std::string_view, int>> votes;                // remote song, votes
        };
        std::vector<Candidate> songs;
        for (const Entry* e : _local.rowsOf("song")) {
            if (_remote.has("song", e->first.uuid())) continue;
            Candidate c{e->first.uuid(), {}, {}};
            if (const std::vector<std::string_view>* versions = versionsOf.find(e->first.uuid())) {
                for (std::string_view v : *versions) {
                    const auto counterpart = remoteScoreOf(v);
                    if (!counterpart) continue;
                    const PlainRow* remoteVersion = _remote.row("score", *counterpart);
                    const auto song = remoteVersion ? songOf(*remoteVersion) : std::nullopt;
                    const Entry* remoteSong = song ? _remote.find("song", *song) : nullptr;
                    if (remoteSong != nullptr && !isUsed(*remoteSong)) {
                        const std::string_view target = remoteSong->first.uuid();
                        auto vote = std::find_if(c.votes.begin(), c.votes.end(), [&](const auto& p) { return p.first == target; });
                        if (vote == c.votes.end()) {
                            c.votes.emplace_back(target, 1);
                        } else {
                            ++vote->second;
                        }
                    }
                    c.matched.emplace_back(v, *counterpart);
                }
            }
            songs.push_back(std::move(c));
        }
        std::sort(songs.begin(), songs.end(), [](const Candidate& a, const Candidate& b) {
            if (a.matched.size() != b.matched.size()) return a.matched.size() > b.matched.size();
            return joinUtf16Less(a.uuid, b.uuid);
        });
        for (const Candidate& c : songs) {
            std::optional<std::string_view> best;
            int bestVotes = 0;
            for (const auto& [song, votes] : c.votes) {
                if (isClaimed("song", song)) continue;
                if (!best || votes > bestVotes || (votes == bestVotes && joinUtf16Less(song, *best))) {
                    best = song;
                    bestVotes = votes;
                }
            }
            if (best) {
                rename("song", c.uuid, *best);
                continue;
            }
            // No song to join: its versions stay rows of their own.
            for (const auto& [version, counterpart] : c.matched) {
                if (_remote.has("score", version)) continue;
                _renames["score"].erase(version);
                _claimed["score"].erase(counterpart);
            }
        }
        const auto scores = _renames.find("score");
        if (scores != _renames.end() && scores->second.empty()) _renames.erase(scores);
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
            return a.present == b.present && (!a.present || a.text() == b.text());
        }
    };
    ItemKey scoreOfItem(std::string_view uuid, bool isRemote) const {
        ItemKey key;
        const PlainRow* item = (isRemote ? _remote : _local).row("setlist_item", uuid);
        if (item == nullptr) return key;
        if (const auto score = textField(*item, "score")) {
            key.present = true;
            key.view = *score;
            if (!isRemote) {
                if (auto counterpart = remoteScoreOf(*score)) key.view = *counterpart;
            }
            return key;
        }
        if (auto other = nonSongItemKey(item->field("kind"), item->field("label"))) {
            key.present = true;
            key.owned = std::move(*other);
        }
        return key;
    }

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
            const ItemKey itemKey = item.isString() ? scoreOfItem(item.asString(), isRemote) : scoreOfItem(textForm(&item), isRemote);
            if (!itemKey.present) return std::nullopt;
            if (!first) key.push_back(kItemSeparator);
            first = false;
            key += itemKey.text();
        }
        return key;
    }

    void matchItems() {
        std::vector<std::pair<const Entry*, const Entry*>> pairs;  // local setlist, remote setlist
        const auto setlists = _renames.find("setlist");
        for (const Entry* e : _local.rowsOf("setlist")) {
            if (const Entry* same = _remote.find("setlist", e->first.uuid())) {
                pairs.emplace_back(e, same);
            } else if (setlists != _renames.end()) {
                if (const std::string_view* to = setlists->second.find(e->first.uuid())) {
                    pairs.emplace_back(e, _remote.find("setlist", *to));
                }
            }
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const auto& a, const auto& b) { return joinUtf16Less(a.first->first.uuid(), b.first->first.uuid()); });
        std::vector<std::string> localOwned;
        std::vector<std::string> remoteOwned;
        for (const auto& [localSetlist, remoteSetlist] : pairs) {
            const std::vector<std::string_view> localItems = itemViewsOf(localSetlist->second, localOwned);
            const std::vector<std::string_view> remoteItems = itemViewsOf(remoteSetlist->second, remoteOwned);
            const std::size_t n = std::min(localItems.size(), remoteItems.size());
            for (std::size_t k = 0; k < n; ++k) {
                const Entry* a = _local.find("setlist_item", localItems[k]);
                const Entry* b = _remote.find("setlist_item", remoteItems[k]);
                // Only a row of the library is renamed, and only once.
                if (a == nullptr || b == nullptr || _remote.has("setlist_item", a->first.uuid())) continue;
                const auto done = _renames.find("setlist_item");
                if (done != _renames.end() && done->second.contains(a->first.uuid())) continue;
                if (scoreOfItem(a->first.uuid(), false) != scoreOfItem(b->first.uuid(), true)) continue;
                if (isAvailable("setlist_item", b->first.uuid())) rename("setlist_item", a->first.uuid(), b->first.uuid());
            }
        }
    }

    SnapshotIndex _local;
    SnapshotIndex _remote;
    const RowIdSet& _taken;
    std::map<std::string_view, UuidViewSet> _claimed;
    std::map<std::string_view, UuidViewMap> _renames;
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

KindUuidMaps::KindUuidMaps(std::vector<std::pair<std::string, UuidRenames>> maps,
                           const std::vector<std::string_view>& kindOrder) {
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
        if (b.of(kind) != *map) return false;
    }
    return true;
}

std::size_t KindUuidMaps::hash() const {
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
    return JoinSummary{_renames.count("song"), _renames.count("score"),
                       _renames.count("tag") + _renames.count("setlist_tag"), _renames.count("collection"),
                       _renames.count("setlist")};
}

std::string JoinPlan::toString() const { return "JoinPlan(" + summary().toString() + ")"; }

JoinPlan planJoin(const LibrarySnapshot& local, const LibrarySnapshot& remote, const RowIdSet& taken) {
    return JoinPlanner(local, remote, taken).plan();
}

}  // namespace bramet
