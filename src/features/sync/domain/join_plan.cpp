#include "features/sync/domain/join_plan.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

#include "features/sync/domain/natural_keys.hpp"

namespace bramet {

namespace {

using namespace naturalkeys;

std::size_t mix(std::size_t seed, std::size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

const UuidRenames& noRenames() {
    static const UuidRenames empty;
    return empty;
}

bool utf16Less(std::string_view a, std::string_view b) { return synctext::compareUtf16(a, b) < 0; }

using Entry = LibrarySnapshot::Entry;
using KeyFn = std::function<std::optional<std::string>(const PlainRow&)>;

// A snapshot's rows by kind, in the snapshot's order.
class ByKind {
public:
    explicit ByKind(const LibrarySnapshot& snapshot) : _snapshot(snapshot) {
        for (const Entry& e : snapshot.rows()) _rows[e.first.kind()].push_back(&e);
    }
    const std::vector<const Entry*>& of(std::string_view kind) const {
        static const std::vector<const Entry*> none;
        const auto it = _rows.find(kind);
        return it == _rows.end() ? none : it->second;
    }
    const PlainRow* find(const char* kind, const std::string& uuid) const {
        return _snapshot.find(RowId(kind, uuid));
    }
    bool has(const char* kind, const std::string& uuid) const { return _snapshot.contains(RowId(kind, uuid)); }
    const LibrarySnapshot& snapshot() const { return _snapshot; }

private:
    const LibrarySnapshot& _snapshot;
    std::unordered_map<std::string_view, std::vector<const Entry*>> _rows;
};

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
        for (auto& [kind, map] : _renames) renames.emplace_back(kind, std::move(map));
        return JoinPlan(std::move(renames));
    }

private:
    bool isUsed(const RowId& id) const { return _taken.contains(id) || _local.snapshot().contains(id); }
    bool isAvailable(const RowId& id) const {
        return _remote.snapshot().contains(id) && !isUsed(id) && !_claimed.contains(id);
    }

    void rename(const std::string& kind, const std::string& localUuid, const std::string& remoteUuid) {
        _renames[kind][localUuid] = remoteUuid;
        _claimed.insert(RowId(kind, remoteUuid));
    }

    void matchByKey(const std::string& kind, const KeyFn& localKey, const KeyFn& remoteKey) {
        struct Group {
            std::vector<const std::string*> local;
            std::vector<const std::string*> remote;
        };
        std::unordered_map<std::string, Group> groups;
        for (const Entry* e : _local.of(kind)) {
            if (_remote.snapshot().contains(e->first)) continue;
            if (auto key = localKey(e->second)) groups[std::move(*key)].local.push_back(&e->first.uuid());
        }
        if (groups.empty()) return;
        for (const Entry* e : _remote.of(kind)) {
            if (isUsed(e->first) || _claimed.contains(e->first)) continue;
            auto key = remoteKey(e->second);
            if (!key) continue;
            const auto it = groups.find(*key);
            if (it != groups.end()) it->second.remote.push_back(&e->first.uuid());
        }
        std::vector<std::pair<const std::string*, Group*>> keys;
        for (auto& [key, group] : groups) {
            if (!group.remote.empty()) keys.emplace_back(&key, &group);
        }
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return utf16Less(*a.first, *b.first); });
        const auto byUuid = [](const std::string* a, const std::string* b) { return utf16Less(*a, *b); };
        for (auto& [key, group] : keys) {
            std::sort(group->local.begin(), group->local.end(), byUuid);
            std::sort(group->remote.begin(), group->remote.end(), byUuid);
            const std::size_t n = std::min(group->local.size(), group->remote.size());
            for (std::size_t k = 0; k < n; ++k) rename(kind, *group->local[k], *group->remote[k]);
        }
    }

    // The remote version a local version is, by id or by a planned rename.
    std::optional<std::string> remoteScoreOf(const std::string& uuid) const {
        if (_remote.has("score", uuid)) return uuid;
        const auto kind = _renames.find("score");
        if (kind == _renames.end()) return std::nullopt;
        const auto it = kind->second.find(uuid);
        if (it == kind->second.end()) return std::nullopt;
        return it->second;
    }

    void matchSongs() {
        // The local versions of each song.
        std::unordered_map<std::string_view, std::vector<const std::string*>> versionsOf;
        for (const Entry* e : _local.of("score")) {
            if (const std::string* song = songOf(e->second)) versionsOf[*song].push_back(&e->first.uuid());
        }
        struct Candidate {
            const std::string* uuid;
            std::vector<std::pair<const std::string*, std::string>> matched;  // local version, remote counterpart
            std::unordered_map<std::string, int> votes;
        };
        std::vector<Candidate> songs;
        for (const Entry* e : _local.of("song")) {
            if (_remote.snapshot().contains(e->first)) continue;
            Candidate c{&e->first.uuid(), {}, {}};
            const auto versions = versionsOf.find(e->first.uuid());
            if (versions != versionsOf.end()) {
                for (const std::string* v : versions->second) {
                    auto counterpart = remoteScoreOf(*v);
                    if (!counterpart) continue;
                    const PlainRow* remoteVersion = _remote.find("score", *counterpart);
                    if (remoteVersion != nullptr) {
                        if (const std::string* song = songOf(*remoteVersion)) {
                            const RowId songId("song", *song);
                            if (_remote.snapshot().contains(songId) && !isUsed(songId)) ++c.votes[*song];
                        }
                    }
                    c.matched.emplace_back(v, std::move(*counterpart));
                }
            }
            songs.push_back(std::move(c));
        }
        std::sort(songs.begin(), songs.end(), [](const Candidate& a, const Candidate& b) {
            if (a.matched.size() != b.matched.size()) return a.matched.size() > b.matched.size();
            return utf16Less(*a.uuid, *b.uuid);
        });
        for (const Candidate& c : songs) {
            const std::string* best = nullptr;
            int bestVotes = 0;
            for (const auto& [song, votes] : c.votes) {
                if (_claimed.contains(RowId("song", song))) continue;
                if (best == nullptr || votes > bestVotes || (votes == bestVotes && utf16Less(song, *best))) {
                    best = &song;
                    bestVotes = votes;
                }
            }
            if (best != nullptr) {
                rename("song", *c.uuid, *best);
                continue;
            }
            // No song to join: its versions stay rows of their own.
            for (const auto& [version, counterpart] : c.matched) {
                if (_remote.has("score", *version)) continue;
                _renames["score"].erase(*version);
                _claimed.erase(RowId("score", counterpart));
            }
        }
        const auto scores = _renames.find("score");
        if (scores != _renames.end() && scores->second.empty()) _renames.erase(scores);
    }

    // The key of a setlist item: its version (on the local side named by the
    // remote counterpart), or the kind and label of a pause or a note.
    std::optional<std::string> scoreOfItem(const std::string& uuid, bool isRemote) const {
        const PlainRow* item = (isRemote ? _remote : _local).find("setlist_item", uuid);
        if (item == nullptr) return std::nullopt;
        if (const std::string* score = textField(*item, "score")) {
            if (isRemote) return *score;
            if (auto counterpart = remoteScoreOf(*score)) return counterpart;
            return *score;
        }
        return nonSongItemKey(item->field("kind"), item->field("label"));
    }

    std::optional<std::string> setlistKey(const PlainRow& row, bool isRemote) const {
        auto name = nameKey(row);
        if (!name) return std::nullopt;
        std::string key = std::move(*name);
        key.push_back(kPartSeparator);
        key += textForm(row.field("date"));
        key.push_back(kPartSeparator);
        bool first = true;
        for (const std::string& item : itemsOf(row)) {
            auto itemKey = scoreOfItem(item, isRemote);
            if (!itemKey) return std::nullopt;
            if (!first) key.push_back(kItemSeparator);
            first = false;
            key += *itemKey;
        }
        return key;
    }

    void matchItems() {
        std::vector<std::pair<const std::string*, std::string>> pairs;  // local setlist, remote setlist
        for (const Entry* e : _local.of("setlist")) {
            if (_remote.snapshot().contains(e->first)) pairs.emplace_back(&e->first.uuid(), e->first.uuid());
        }
        if (const auto setlists = _renames.find("setlist"); setlists != _renames.end()) {
            for (const Entry* e : _local.of("setlist")) {
                const auto it = setlists->second.find(e->first.uuid());
                if (it != setlists->second.end()) pairs.emplace_back(&e->first.uuid(), it->second);
            }
        }
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return utf16Less(*a.first, *b.first); });
        for (const auto& [localUuid, remoteUuid] : pairs) {
            const std::vector<std::string> localItems = itemsOf(*_local.find("setlist", *localUuid));
            const std::vector<std::string> remoteItems = itemsOf(*_remote.find("setlist", remoteUuid));
            const std::size_t n = std::min(localItems.size(), remoteItems.size());
            for (std::size_t k = 0; k < n; ++k) {
                const std::string& a = localItems[k];
                const std::string& b = remoteItems[k];
                if (_remote.has("setlist_item", a)) continue;
                // Only a row of the library is renamed, and only once.
                if (!_local.has("setlist_item", a) || _renames["setlist_item"].contains(a)) continue;
                if (scoreOfItem(a, false) != scoreOfItem(b, true)) continue;
                if (isAvailable(RowId("setlist_item", b))) rename("setlist_item", a, b);
            }
        }
        const auto items = _renames.find("setlist_item");
        if (items != _renames.end() && items->second.empty()) _renames.erase(items);
    }

    ByKind _local;
    ByKind _remote;
    const RowIdSet& _taken;
    RowIdSet _claimed;
    std::map<std::string, UuidRenames> _renames;
};

}  // namespace

std::size_t JoinSummary::hash() const {
    std::size_t h = 0;
    for (std::int64_t v : {canzoni, versioni, etichette, raccolte, scalette}) h = mix(h, std::hash<std::int64_t>{}(v));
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
        auto same = std::find_if(_maps.begin(), _maps.end(), [&](const Entry& e) { return e.first == kind; });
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
        for (const auto& [from, to] : *map) entries += mix(std::hash<std::string>{}(from), std::hash<std::string>{}(to));
        h += mix(std::hash<std::string>{}(kind), entries);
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
