#include "features/sync/domain/twin_merge_plan.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/sync/domain/natural_keys.hpp"
#include "features/sync/domain/utf16_sort_key.hpp"

namespace bramet {

namespace {

using namespace naturalkeys;

using Entry = LibrarySnapshot::Entry;
using KeyFn = std::function<std::optional<std::string>(const PlainRow&)>;
using OrderFn = std::function<std::string(const std::string& uuid)>;

bool twinUtf16Less(std::string_view a, std::string_view b) { return synctext::compareUtf16(a, b) < 0; }

enum class Side { none, self, twin };

class TwinPlanner {
public:
    TwinPlanner(const LibrarySnapshot& view, const std::unordered_set<std::string>& others, const std::string& self,
                const RowOrigins& origins)
        : _view(view), _others(others), _self(self), _origins(origins) {}

    TwinMergePlan plan() {
        for (const char* kind : {"collection", "tag", "setlist_tag"}) {
            for (const auto& [a, b] : pairs(kind, nameKey, nullptr)) record(kind, *a, *b);
        }
        planSongs();
        const KeyFn setlistKeyFn = [this](const PlainRow& row) { return setlistKey(row); };
        for (const auto& [a, b] : pairs("setlist", setlistKeyFn, nullptr)) record("setlist", *a, *b);
        std::vector<std::pair<std::string, UuidRenames>> merges;
        for (const auto& [kind, map] : _merges) {
            merges.emplace_back(std::string(kind), toUuidRenames(map));
        }
        return TwinMergePlan(std::move(merges));
    }

private:
    const std::vector<const Entry*>& rowsOf(std::string_view kind) const { return _view.rowsOf(kind); }

    const std::string* originOf(const RowId& id) const {
        const HlcNode* node = _origins.find(id);
        return node == nullptr || *node == nullptr ? nullptr : node->get();
    }

    Side sideOf(const RowId& id) const {
        const std::string* origin = originOf(id);
        if (origin == nullptr) return Side::none;
        // The rows of one device share its node: most rows ask about the last one seen.
        if (origin == _lastOrigin) return _lastSide;
        _lastOrigin = origin;
        _lastSide = *origin == _self ? Side::self : _others.contains(*origin) ? Side::twin : Side::none;
        return _lastSide;
    }

    // (this device's uuid, twin uuid), key by key in key order; within a
    // key both sides sorted by `orderOf` (when given) and then uuid.
    std::vector<std::pair<const std::string*, const std::string*>> pairs(std::string_view kind, const KeyFn& keyOf,
                                                                         const OrderFn& orderOf) const {
        struct Group {
            KeyedRows<const std::string*> self;
            KeyedRows<const std::string*> twin;
        };
        FlatTextMap<std::string, Group> groups;
        groups.reserve(rowsOf(kind).size());
        for (const Entry* e : rowsOf(kind)) {
            const Side side = sideOf(e->first);
            if (side == Side::none) continue;
            auto key = keyOf(e->second);
            if (!key) continue;
            Group& g = groups.tryEmplace(std::move(*key)).first;
            (side == Side::self ? g.self : g.twin).push_back(&e->first.uuid());
        }
        // Keys in any order: a uuid lies under one key only, so the pairs of
        // two keys never compete and the plan is the same.
        std::vector<std::pair<const std::string*, Group*>> keys;
        for (auto& [key, group] : groups) {
            if (!group.self.empty() && !group.twin.empty()) keys.emplace_back(&key, &group);
        }
        const auto sorted = [&](std::vector<const std::string*>& uuids) {
            if (uuids.size() < 2) return;
            if (!orderOf) {
                std::sort(uuids.begin(), uuids.end(), [](const std::string* a, const std::string* b) { return twinUtf16Less(*a, *b); });
                return;
            }
            std::vector<std::pair<std::string, const std::string*>> ordered;
            for (const std::string* u : uuids) ordered.emplace_back(orderOf(*u), u);
            std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
                const int c = synctext::compareUtf16(a.first, b.first);
                return c != 0 ? c < 0 : twinUtf16Less(*a.second, *b.second);
            });
            for (std::size_t k = 0; k < uuids.size(); ++k) uuids[k] = ordered[k].second;
        };
        std::vector<std::pair<const std::string*, const std::string*>> result;
        for (auto& [key, group] : keys) {
            if (group->self.size() == 1 && group->twin.size() == 1) {
                result.emplace_back(group->self.only(), group->twin.only());
                continue;
            }
            std::vector<const std::string*>& self = group->self.all();
            std::vector<const std::string*>& twin = group->twin.all();
            sorted(self);
            sorted(twin);
            const std::size_t n = std::min(self.size(), twin.size());
            for (std::size_t k = 0; k < n; ++k) result.emplace_back(self[k], twin[k]);
        }
        return result;
    }

    // The smaller uuid wins, except that the default collection always does.
    void record(std::string_view kind, std::string_view a, std::string_view b) {
        const bool aLess = twinUtf16Less(a, b);
        const std::string_view lo = aLess ? a : b;
        const std::string_view hi = aLess ? b : a;
        if (kind == "collection" && hi == TwinMergePlan::kDefaultCollectionUuid) {
            _merges[kind][lo] = hi;
        } else {
            _merges[kind][hi] = lo;
        }
    }

    std::string songTitleKey(const std::string& versionUuid) const {
        const PlainRow* version = _view.row("score", versionUuid);
        const auto song = version ? songOf(*version) : std::nullopt;
        if (!song) return {};
        const PlainRow* songRow = _view.row("song", *song);
        const auto title = songRow ? textField(*songRow, "title") : std::nullopt;
        return title ? ScoreSearchText::normalizeQuery(*title) : std::string();
    }

    void planSongs() {
        // Versions paired by content, within a content by their songs' titles.
        UuidViewMap partner;
        const OrderFn byTitle = [this](const std::string& uuid) { return songTitleKey(uuid); };
        const auto versionPairs = pairs("score", contentKey, byTitle);
        partner.reserve(versionPairs.size() * 2);
        for (const auto& [a, b] : versionPairs) {
            if (auto made = partner.tryEmplace(*a); made.second) made.first = *b;
            if (auto made = partner.tryEmplace(*b); made.second) made.first = *a;
        }
        if (partner.empty()) return;
        FlatTextMap<std::string_view, std::vector<const std::string*>> versionsOf;
        versionsOf.reserve(rowsOf("song").size());
        for (const Entry* e : rowsOf("score")) {
            if (const auto song = songOf(e->second)) versionsOf[*song].push_back(&e->first.uuid());
        }
        std::vector<const Entry*> ownSongs;
        for (const Entry* e : rowsOf("song")) {
            const std::string* origin = originOf(e->first);
            if (origin != nullptr && *origin == _self) ownSongs.push_back(e);
        }
        {
            std::vector<Utf16SortKey<const Entry*>> byUuid;
            byUuid.reserve(ownSongs.size());
            for (const Entry* e : ownSongs) byUuid.emplace_back(e->first.uuid(), e);
            std::sort(byUuid.begin(), byUuid.end());
            for (std::size_t k = 0; k < byUuid.size(); ++k) ownSongs[k] = byUuid[k].payload;
        }

        UuidViewSet pairedTwins;
        std::vector<std::pair<std::string_view, std::string_view>> songPairs;
        for (const Entry* e : ownSongs) {
            const std::vector<const std::string*>* own = versionsOf.find(e->first.uuid());
            if (own == nullptr || own->empty()) continue;
            std::optional<std::string_view> twin;
            bool foldable = true;
            for (const std::string* v : *own) {
                const std::string_view* p = partner.find(*v);
                const PlainRow* partnerRow = p == nullptr ? nullptr : _view.row("score", *p);
                const auto song = partnerRow ? songOf(*partnerRow) : std::nullopt;
                if (!song || (twin && *twin != *song)) {
                    foldable = false;
                    break;
                }
                twin = song;
            }
            if (!foldable || !twin || pairedTwins.contains(*twin)) continue;
            const Entry* twinSong = _view.find("song", *twin);
            if (twinSong == nullptr || sideOf(twinSong->first) != Side::twin) continue;
            const std::vector<const std::string*>* theirs = versionsOf.find(*twin);
            if (theirs == nullptr || theirs->size() != own->size()) continue;
            const bool exact = std::all_of(own->begin(), own->end(), [&](const std::string* v) {
                const std::string_view p = *partner.find(*v);
                return std::any_of(theirs->begin(), theirs->end(), [&](const std::string* t) { return *t == p; });
            });
            if (!exact) continue;
            pairedTwins.insert(*twin);
            songPairs.emplace_back(e->first.uuid(), *twin);
        }
        for (const auto& [own, twin] : songPairs) {
            record("song", own, twin);
            for (const std::string* v : *versionsOf.find(own)) record("score", *v, *partner.find(*v));
        }
    }

    // A version as this plan leaves it: its winner when the plan folds it.
    std::string_view canonScore(std::string_view uuid) const {
        const auto scores = _merges.find("score");
        if (scores != _merges.end()) {
            if (const std::string_view* winner = scores->second.find(uuid)) return *winner;
        }
        return uuid;
    }

    std::optional<std::string> setlistKey(const PlainRow& row) const {
        auto name = nameKey(row);
        const JsonValue* items = row.field("items");
        if (!name || items == nullptr || !items->isList()) return std::nullopt;
        std::string key = std::move(*name);
        key.push_back(kPartSeparator);
        key += textForm(row.field("date"));
        key.push_back(kPartSeparator);
        bool first = true;
        std::vector<std::string> owned;
        for (const std::string_view uuid : itemViewsOf(row, owned)) {
            const PlainRow* item = _view.row("setlist_item", uuid);
            if (item == nullptr) return std::nullopt;
            if (const auto score = textField(*item, "score")) {
                if (!first) key.push_back(kItemSeparator);
                key += canonScore(*score);
            } else {
                std::optional<std::string> other = nonSongItemKey(item->field("kind"), item->field("label"));
                if (!other) return std::nullopt;
                if (!first) key.push_back(kItemSeparator);
                key += *other;
            }
            first = false;
        }
        return key;
    }

    SnapshotIndex _view;
    const std::unordered_set<std::string>& _others;
    const std::string& _self;
    const RowOrigins& _origins;
    mutable const std::string* _lastOrigin = nullptr;
    mutable Side _lastSide = Side::none;
    std::map<std::string_view, UuidViewMap> _merges;
};

}  // namespace

RowOrigins rowOrigins(const SyncState& state) {
    RowOrigins origins;
    origins.reserve(state.size());
    for (const auto& [id, row] : state.rows()) {
        const Hlc* oldest = nullptr;
        for (const auto& [name, reg] : row->fields()) {
            if (oldest == nullptr || reg.hlc() < *oldest) oldest = &reg.hlc();
        }
        for (const ContentHead& head : row->heads()) {
            if (oldest == nullptr || head.hlc() < *oldest) oldest = &head.hlc();
        }
        if (oldest != nullptr) origins.appendNew(id, oldest->sharedNode());
    }
    return origins;
}

const std::vector<std::string_view>& TwinMergePlan::kindOrder() {
    static const std::vector<std::string_view> order = {"collection", "tag", "setlist_tag", "song", "score", "setlist"};
    return order;
}

TwinMergePlan::TwinMergePlan(std::vector<std::pair<std::string, UuidRenames>> merges)
    : _merges(std::move(merges), kindOrder()) {}

const TwinMergePlan& TwinMergePlan::empty() {
    static const TwinMergePlan plan;
    return plan;
}

JoinSummary TwinMergePlan::summary() const {
    return JoinSummary{_merges.count("song"), _merges.count("score"), _merges.count("tag") + _merges.count("setlist_tag"),
                       _merges.count("collection"), _merges.count("setlist")};
}

std::string TwinMergePlan::toString() const { return "TwinMergePlan(" + summary().toString() + ")"; }

TwinMergePlan planTwinMerge(const LibrarySnapshot& view, const std::set<std::string>& twinNodes,
                            const std::string& selfNode, const RowOrigins& origins) {
    std::unordered_set<std::string> others;
    for (const std::string& node : twinNodes) {
        if (node != selfNode) others.insert(node);
    }
    if (others.empty()) return TwinMergePlan::empty();
    return TwinPlanner(view, others, selfNode, origins).plan();
}

}  // namespace bramet
