/*
 * Derives comparable texts from a row's fields and indexes a snapshot's rows by kind and uuid. The
 * key functions return nothing when a row lacks a usable part, so such a row has no key to be
 * paired by. SnapshotIndex does its grouping in the constructor and is only read afterwards: a
 * lookup goes from kind name to KindRef, then probes that kind's slots. Many results are views
 * into the row or snapshot they came from, which must stay alive while they are used;
 * toUuidRenames turns such views into owned strings.
 */
#include "features/sync/domain/natural_keys.hpp"

#include <algorithm>

#include "features/songs/domain/utils/library/score_search_text.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/utf16_sort_key.hpp"

namespace bramet::naturalkeys {

std::optional<std::string_view> textField(const PlainRow& row, std::string_view name) {
    const JsonValue* v = row.field(name);
    if (v == nullptr || !v->isString()) return std::nullopt;
    return v->asString();
}

std::optional<std::string_view> songOf(const PlainRow& row) { return textField(row, "song"); }

std::optional<std::string> nameKey(const PlainRow& row) {
    const auto name = textField(row, "name");
    if (!name) return std::nullopt;
    std::string key = ScoreSearchText::normalizeQuery(*name);
    // Names that fold to nothing would otherwise all share the empty key and match one another.
    if (key.empty()) return std::nullopt;
    return key;
}

std::optional<std::string> contentKey(const PlainRow& row) {
    const auto type = textField(row, "contentType");
    if (!row.content() || !type || *type == "unloaded") return std::nullopt;
    std::string key;
    // Type, one separator byte and content: type "pdf" with content "ab12" reserves 3 + 1 + 4 = 8
    // bytes.
    key.reserve(type->size() + 1 + row.content()->size());
    key += *type;
    key.push_back(kPartSeparator);
    key += *row.content();
    return key;
}

std::string textForm(const JsonValue* value) {
    if (value == nullptr || value->isNull()) return "null";
    if (value->isString()) return std::string(value->asString());
    return canonicalJsonEncode(*value);
}

std::optional<std::string> nonSongItemKey(const JsonValue* kind, const JsonValue* label) {
    if (kind == nullptr || !kind->isString() || kind->asString() == "song") return std::nullopt;
    std::string key;
    // The leading mark keeps the key apart from item texts that do not begin with U+0002. Kind
    // "pause" with a null or absent label gives U+0002, pause, U+0002, null.
    key.push_back(kNonSongMark);
    key += kind->asString();
    key.push_back(kNonSongMark);
    key += textForm(label);
    return key;
}

std::vector<std::string> itemsOf(const PlainRow& row) {
    std::vector<std::string> items;
    const JsonValue* v = row.field("items");
    if (v == nullptr || !v->isList()) return items;
    items.reserve(v->size());
    for (const JsonValue& item : v->asList()) items.push_back(textForm(&item));
    return items;
}

std::vector<std::string_view> itemViewsOf(const PlainRow& row, std::vector<std::string>& owned) {
    std::vector<std::string_view> items;
    const JsonValue* v = row.field("items");
    if (v == nullptr || !v->isList()) return items;
    items.reserve(v->size());
    // Counts the elements that need a string of their own: the list ["a", 5, "b"] gives 1.
    std::size_t others = 0;
    for (const JsonValue& item : v->asList()) others += item.isString() ? 0 : 1;
    // Reserved whole first: views into it must not move.
    owned.clear();
    // A reallocation would move the strings, and a short string may keep its bytes inside the
    // object, so views made earlier would dangle. For the same reason the caller must leave
    // `owned` unchanged while it uses the result.
    owned.reserve(others);
    for (const JsonValue& item : v->asList()) {
        if (item.isString()) {
            items.push_back(item.asString());
        } else {
            owned.push_back(textForm(&item));
            items.push_back(owned.back());
        }
    }
    return items;
}

SnapshotIndex::SnapshotIndex(const LibrarySnapshot& snapshot, std::vector<std::string_view> kinds) : _snapshot(snapshot) {
    // Rows of one kind mostly come together: count them first, so that each
    // kind's list is allocated once.
    constexpr std::uint32_t kSkipped = ~std::uint32_t{0};
    std::vector<std::size_t> counts;
    // The first pass's verdict per row, a place in _kinds or kSkipped, so that the second pass
    // compares no names.
    std::vector<std::uint32_t> kindOfRow;
    kindOfRow.reserve(snapshot.size());
    std::string_view lastName;
    std::uint32_t last = kSkipped;
    // Needed beside lastName because an unset view equals an empty kind name.
    bool haveLast = false;
    for (const Entry& e : snapshot.rows()) {
        const std::string& name = e.first.kind();
        if (!haveLast || lastName != name) {
            haveLast = true;
            lastName = name;
            std::size_t k = 0;
            while (k < _kinds.size() && _kinds[k].name != name) ++k;
            if (k < _kinds.size()) {
                last = static_cast<std::uint32_t>(k);
            } else if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), name) == kinds.end()) {
                last = kSkipped;
            } else {
                _kinds.push_back(Kind{name, RowId::kindHash(name), {}, {}});
                counts.push_back(0);
                last = static_cast<std::uint32_t>(k);
            }
        }
        if (last != kSkipped) ++counts[last];
        kindOfRow.push_back(last);
    }
    for (std::size_t k = 0; k < _kinds.size(); ++k) {
        _kinds[k].rows.reserve(counts[k]);
        // A power of two, so that a mask can replace the division, and at least twice the rows, so
        // that a free slot always ends a probe. 8 rows fit in 16 slots; 20 rows need 40 and get
        // 64.
        std::size_t capacity = 16;
        while (capacity < counts[k] * 2) capacity *= 2;
        _kinds[k].slots.resize(capacity);
    }
    std::size_t at = 0;
    for (const Entry& e : snapshot.rows()) {
        const std::uint32_t k = kindOfRow[at++];
        if (k == kSkipped) continue;
        Kind& kind = _kinds[k];
        kind.rows.push_back(&e);
        const std::string& uuid = e.first.uuid();
        const std::uint64_t h = e.first.hash();
        const std::size_t mask = kind.slots.size() - 1;
        // The hash's low bits choose the first slot and collisions step onward, wrapping at the
        // end: with 16 slots, hash 37 starts at 5, then tries 6. No check for an equal uuid is
        // needed, as a snapshot holds each id once.
        std::size_t slot = h & mask;
        while (kind.slots[slot].row != nullptr) slot = (slot + 1) & mask;
        kind.slots[slot] = Slot{h, uuid.data(), uuid.size(), &e};
    }
}

SnapshotIndex::KindRef SnapshotIndex::kind(std::string_view name) const {
    for (const Kind& k : _kinds) {
        if (k.name == name) return &k;
    }
    return nullptr;
}

const std::vector<const SnapshotIndex::Entry*>& SnapshotIndex::rowsOf(KindRef k) {
    // One shared empty list, so that an unknown kind can also be answered by reference.
    static const std::vector<const Entry*> none;
    return k == nullptr ? none : k->rows;
}

const SnapshotIndex::Entry* SnapshotIndex::find(KindRef k, std::string_view uuid) {
    if (k == nullptr) return nullptr;
    // Must give the same value as RowId::hash() for this kind and uuid, since the slots were
    // filled by that hash.
    const std::uint64_t h = RowId::hashOf(k->nameHash, uuid);
    const std::size_t mask = k->slots.size() - 1;
    for (std::size_t slot = h & mask; k->slots[slot].row != nullptr; slot = (slot + 1) & mask) {
        const Slot& s = k->slots[slot];
        // Different uuids can share a hash, so the bytes decide; the hash comparison spares most
        // of those byte comparisons.
        if (s.hash == h && std::string_view(s.uuid, s.size) == uuid) return s.row;
    }
    return nullptr;
}

UuidRenames toUuidRenames(std::vector<std::pair<std::string_view, std::string_view>> pairs) {
    std::vector<Utf16SortKey<std::string_view>> sorted;
    sorted.reserve(pairs.size());
    for (const auto& [from, to] : pairs) sorted.emplace_back(from, to);
    std::sort(sorted.begin(), sorted.end());
    std::vector<UuidRenames::value_type> out;
    out.reserve(sorted.size());
    // Strings are made only after sorting, which moves views about instead of text.
    for (const auto& key : sorted) out.emplace_back(std::string(key.text), std::string(key.payload));
    return UuidRenames::fromSorted(std::move(out));
}

UuidRenames toUuidRenames(const UuidViewMap& map) {
    std::vector<std::pair<std::string_view, std::string_view>> pairs(map.begin(), map.end());
    return toUuidRenames(std::move(pairs));
}

}  // namespace bramet::naturalkeys
