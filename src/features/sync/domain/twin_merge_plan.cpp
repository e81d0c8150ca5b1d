/*
 * Finds rows that this device and a twin device created separately for the same thing, and plans
 * which uuid of each pair gives way to the other. The origin of a row, taken from its oldest
 * stamp, puts it on one side or leaves it out; rows of the two sides with equal natural keys are
 * then paired. Collections and tags are matched by name, songs through the content of their
 * versions, and setlists last, because their keys use the version merges already recorded. The
 * result is a set of loser-to-winner maps by kind; no row is changed here.
 */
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
using OrderFn = std::function<std::string(const Entry& version)>;

// Orders by UTF-16 code units. For ASCII text such as a uuid this equals byte order; the two
// differ only when characters above U+FFFF meet those from U+E000 to U+FFFF.
bool twinUtf16Less(std::string_view a, std::string_view b) { return synctext::compareUtf16(a, b) < 0; }

// The kinds a twin plan reads; the others are not indexed.
const std::vector<std::string_view>& twinIndexedKinds() {
    // "setlist_item" gets no merges of its own; it is listed because setlistKey looks up the items
    // of a setlist through this index.
    static const std::vector<std::string_view> kinds = {"collection", "tag",     "setlist_tag", "score",
                                                        "song",       "setlist", "setlist_item"};
    return kinds;
}

// A row with side none, whether its origin is unknown or a device outside the merge, takes no part
// in the pairing.
enum class Side { none, self, twin };

// Works for one plan only: it keeps references to the caller's node set, node name and origins,
// which must outlive it, and collects its merges in a member as plan() proceeds.
class TwinPlanner {
public:
    TwinPlanner(const LibrarySnapshot& view, const std::unordered_set<std::string>& others, const std::string& self,
                const RowOrigins& origins)
        : _view(view, twinIndexedKinds()), _others(others), _self(self), _origins(origins) {}

    // The order of the steps matters: planSongs must record the "score" merges before the setlists
    // are keyed, or two setlists holding the two copies of one song would get different keys and
    // stay apart. The merges are gathered as string views and turned into UuidRenames at the end,
    // before the planner goes away.
    TwinMergePlan plan() {
        for (const char* kind : {"collection", "tag", "setlist_tag"}) {
            for (const auto& [a, b] : pairs(kind, nameKey, nullptr)) record(kind, a->first.uuid(), b->first.uuid());
        }
        planSongs();
        const KeyFn setlistKeyFn = [this](const PlainRow& row) { return setlistKey(row); };
        for (const auto& [a, b] : pairs("setlist", setlistKeyFn, nullptr)) record("setlist", a->first.uuid(), b->first.uuid());
        std::vector<std::pair<std::string, UuidRenames>> merges;
        for (const auto& [kind, map] : _merges) {
            merges.emplace_back(std::string(kind), toUuidRenames(map));
        }
        return TwinMergePlan(std::move(merges));
    }

private:
    // The largest 32-bit value marks "no row" in the position arrays; it must be tested before
    // being used as an index.
    static constexpr std::uint32_t kNoRow = ~std::uint32_t{0};

    const std::vector<const Entry*>& rowsOf(std::string_view kind) const { return _view.rowsOf(kind); }
    std::uint32_t at(const Entry* e) const { return static_cast<std::uint32_t>(_view.positionOf(e)); }
    const Entry& rowAt(std::uint32_t position) const { return _view.snapshot().rows()[position]; }

    const std::string* originOf(const RowId& id) const {
        const HlcNode* node = _origins.find(id);
        return node == nullptr || *node == nullptr ? nullptr : node->get();
    }

    // Remembers the last origin by address, not by text. A node with equal text at another address
    // merely misses the cache and is looked up again, so the answer is the same. The cache is
    // written from a const method, so one planner must not be shared between threads.
    Side sideOf(const RowId& id) const {
        const std::string* origin = originOf(id);
        if (origin == nullptr) return Side::none;
        // The rows of one device share its node: most rows ask about the last one seen.
        if (origin == _lastOrigin) return _lastSide;
        _lastOrigin = origin;
        _lastSide = *origin == _self ? Side::self : _others.contains(*origin) ? Side::twin : Side::none;
        return _lastSide;
    }

    // (this device's row, twin row), key by key in key order; within a
    // key both sides sorted by `orderOf` (when given) and then uuid.
    std::vector<std::pair<const Entry*, const Entry*>> pairs(std::string_view kind, const KeyFn& keyOf,
                                                             const OrderFn& orderOf) const {
        struct Group {
            KeyedRows<const Entry*> self;
            KeyedRows<const Entry*> twin;
        };
        FlatTextMap<std::string, Group> groups;
        groups.reserve(rowsOf(kind).size());
        for (const Entry* e : rowsOf(kind)) {
            const Side side = sideOf(e->first);
            if (side == Side::none) continue;
            auto key = keyOf(e->second);
            if (!key) continue;
            Group& g = groups.tryEmplace(std::move(*key)).first;
            (side == Side::self ? g.self : g.twin).push_back(e);
        }
        // Keys in any order: a uuid lies under one key only, so the pairs of
        // two keys never compete and the plan is the same.
        std::vector<std::pair<const std::string*, Group*>> keys;
        for (auto& [key, group] : groups) {
            if (!group.self.empty() && !group.twin.empty()) keys.emplace_back(&key, &group);
        }
        // Gives rows under one key a fixed order, since the k-th row of one side is paired with
        // the k-th of the other. Without it the pairs would depend on the order of the view.
        const auto sorted = [&](std::vector<const Entry*>& rows) {
            if (rows.size() < 2) return;
            if (!orderOf) {
                std::sort(rows.begin(), rows.end(),
                          [](const Entry* a, const Entry* b) { return twinUtf16Less(a->first.uuid(), b->first.uuid()); });
                return;
            }
            // The order text is computed once for each row up front, not in every comparison, as
            // it may involve a lookup and a normalization.
            std::vector<std::pair<std::string, const Entry*>> ordered;
            for (const Entry* e : rows) ordered.emplace_back(orderOf(*e), e);
            std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
                const int c = synctext::compareUtf16(a.first, b.first);
                return c != 0 ? c < 0 : twinUtf16Less(a.second->first.uuid(), b.second->first.uuid());
            });
            for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = ordered[k].second;
        };
        std::vector<std::pair<const Entry*, const Entry*>> result;
        for (auto& [key, group] : keys) {
            if (group->self.size() == 1 && group->twin.size() == 1) {
                result.emplace_back(group->self.only(), group->twin.only());
                continue;
            }
            std::vector<const Entry*>& self = group->self.all();
            std::vector<const Entry*>& twin = group->twin.all();
            sorted(self);
            sorted(twin);
            // Surplus rows stay unpaired: 3 rows here and 2 on the twin side under one key give 2
            // pairs, and the third row is left alone.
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

    // A version without a song, a song row or a title gets the empty text, which sorts first. The
    // title only orders versions of equal content; it never prevents a pair.
    std::string songTitleKey(const Entry& version) const {
        const auto song = songOf(version.second);
        if (!song) return {};
        const PlainRow* songRow = _view.row("song", *song);
        const auto title = songRow ? textField(*songRow, "title") : std::nullopt;
        return title ? ScoreSearchText::normalizeQuery(*title) : std::string();
    }

    void planSongs() {
        // Versions paired by content, within a content by their songs' titles.
        // Rows are known by their place in the view from here on: partners,
        // songs and their versions are flat arrays, not maps of uuids.
        const OrderFn byTitle = [this](const Entry& version) { return songTitleKey(version); };
        // Pairs single versions first; whether their songs can be folded is decided below. A pair
        // whose songs do not match as a whole is dropped without being recorded.
        const auto versionPairs = pairs("score", contentKey, byTitle);
        if (versionPairs.empty()) return;
        const std::size_t rows = _view.snapshot().size();
        std::vector<std::uint32_t> partner(rows, kNoRow);
        for (const auto& [a, b] : versionPairs) {
            if (partner[at(a)] == kNoRow) partner[at(a)] = at(b);
            if (partner[at(b)] == kNoRow) partner[at(b)] = at(a);
        }
        // Each song's versions as a chain (in the view's order, newest link
        // first), and each version's song.
        const SnapshotIndex::KindRef songs = _view.kind("song");
        std::vector<std::uint32_t> firstVersion(rows, kNoRow);
        std::vector<std::uint32_t> nextVersion(rows, kNoRow);
        std::vector<std::uint32_t> versionCount(rows, 0);
        std::vector<std::uint32_t> songOfVersion(rows, kNoRow);
        // Versions from any device are chained and counted, not just those of the two sides. One
        // created by a third device has no partner, so it keeps its song from being folded.
        for (const Entry* e : rowsOf("score")) {
            const auto song = songOf(e->second);
            if (!song) continue;
            const Entry* songRow = SnapshotIndex::find(songs, *song);
            if (songRow == nullptr) continue;
            const std::uint32_t v = at(e);
            const std::uint32_t s = at(songRow);
            songOfVersion[v] = s;
            // Links the version in front of the chain: after versions 4, 7 and 9 of a song,
            // firstVersion is 9, then nextVersion leads to 7, to 4 and to kNoRow.
            nextVersion[v] = firstVersion[s];
            firstVersion[s] = v;
            ++versionCount[s];
        }
        std::vector<Utf16SortKey<const Entry*>> ownSongs;
        for (const Entry* e : SnapshotIndex::rowsOf(songs)) {
            const std::string* origin = originOf(e->first);
            if (origin != nullptr && *origin == _self) ownSongs.emplace_back(e->first.uuid(), e);
        }
        std::sort(ownSongs.begin(), ownSongs.end());

        std::vector<std::uint8_t> pairedTwin(rows, 0);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> songPairs;
        for (const auto& own : ownSongs) {
            const std::uint32_t ownAt = at(own.payload);
            // A song without versions has no content to be recognized by, so it is left alone.
            if (firstVersion[ownAt] == kNoRow) continue;
            std::uint32_t twin = kNoRow;
            bool foldable = true;
            for (std::uint32_t v = firstVersion[ownAt]; v != kNoRow; v = nextVersion[v]) {
                const std::uint32_t p = partner[v];
                const std::uint32_t song = p == kNoRow ? kNoRow : songOfVersion[p];
                // Stops at a version with no partner, at a partner without a known song, or when
                // partners lie in two different songs: versions matched in songs T and U name no
                // single twin.
                if (song == kNoRow || (twin != kNoRow && twin != song)) {
                    foldable = false;
                    break;
                }
                twin = song;
            }
            if (!foldable || twin == kNoRow || pairedTwin[twin] != 0) continue;
            // Partners link both ways, so an own song holding a version created by the twin can
            // lead back to a song created here, even to itself. Such a song must not be folded as
            // a twin.
            if (sideOf(rowAt(twin).first) != Side::twin) continue;
            // With 2 own versions and 3 in the twin song, both own versions may have partners
            // there, but the third would have no counterpart, so the songs stay separate.
            if (versionCount[twin] != versionCount[ownAt]) continue;
            // Every partner of an own version is a version of the twin song
            // (checked above), and partners are one to one: the counts equal,
            // the twin song has no version without a partner among them.
            pairedTwin[twin] = 1;
            songPairs.emplace_back(ownAt, twin);
        }
        for (const auto& [own, twin] : songPairs) {
            record("song", rowAt(own).first.uuid(), rowAt(twin).first.uuid());
            // The winner is chosen anew for each version, so the song may keep this device's uuid
            // while one of its versions keeps the twin's. The checks above guarantee that
            // partner[v] is a real row here.
            for (std::uint32_t v = firstVersion[own]; v != kNoRow; v = nextVersion[v]) {
                record("score", rowAt(v).first.uuid(), rowAt(partner[v]).first.uuid());
            }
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

    // Joins the name, the date and the items in order, so the same songs in another order make a
    // different setlist. A missing name, an items field that is not a list, an item without a row
    // or a non-song item without a key gives no key at all, and the setlist is never paired.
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
                // Uses the winner's uuid: if version "b" folds into "a", a setlist holding "b" and
                // one holding "a" both get "a" in their keys and can match.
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

// Takes the smallest stamp among a row's registers and content heads: stamps at 10 from one device
// and at 12 from another name the first as origin. A row with no stamp gets no entry, which sideOf
// later reads as side none.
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

// The values fill JoinSummary by position, so their order must follow its members. Both tag kinds
// go into one number: 2 tags and 1 setlist tag count as 3.
JoinSummary TwinMergePlan::summary() const {
    return JoinSummary{_merges.count("song"), _merges.count("score"), _merges.count("tag") + _merges.count("setlist_tag"),
                       _merges.count("collection"), _merges.count("setlist")};
}

std::string TwinMergePlan::toString() const { return "TwinMergePlan(" + summary().toString() + ")"; }

TwinMergePlan planTwinMerge(const LibrarySnapshot& view, const std::set<std::string>& twinNodes,
                            const std::string& selfNode, const RowOrigins& origins) {
    std::unordered_set<std::string> others;
    for (const std::string& node : twinNodes) {
        // This device is left out, so a set naming only it ends in the empty plan below, before
        // any index of the view is built.
        if (node != selfNode) others.insert(node);
    }
    if (others.empty()) return TwinMergePlan::empty();
    return TwinPlanner(view, others, selfNode, origins).plan();
}

}  // namespace bramet
