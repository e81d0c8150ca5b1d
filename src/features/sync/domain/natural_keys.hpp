#pragma once

// The natural keys by which two libraries' rows are the same thing although
// their uuids differ: a name folded the way search folds it, a version's
// content type and blob key, a non-song setlist item's kind and label. The
// first-link join and the twin merge pair rows by them. The separators
// U+0000, U+0001 and U+0002 cannot occur in the parts they join. Pure; any
// thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "features/sync/domain/flat_text_map.hpp"
#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/library_snapshot.hpp"

namespace bramet::naturalkeys {

inline constexpr char kPartSeparator = '\0';
inline constexpr char kItemSeparator = '\x01';
inline constexpr char kNonSongMark = '\x02';

// The "name" field folded by ScoreSearchText::normalizeQuery; none when it
// is no text or folds to nothing.
std::optional<std::string> nameKey(const PlainRow& row);
// "contentType", U+0000, content; none without content, with a content type
// that is no text, or for "unloaded".
std::optional<std::string> contentKey(const PlainRow& row);
// U+0002, kind, U+0002, the label's text form, for a kind that is a text
// other than "song"; none otherwise.
std::optional<std::string> nonSongItemKey(const JsonValue* kind, const JsonValue* label);
// A value as text: a text as itself, absent or null as the word null, any
// other value as its canonical JSON.
std::string textForm(const JsonValue* value);
// The elements of the "items" field as texts; empty when it is no list.
std::vector<std::string> itemsOf(const PlainRow& row);
// The same as views where an element is a text (a view into the row); an
// element of another type is its text form, kept in `owned`.
std::vector<std::string_view> itemViewsOf(const PlainRow& row, std::vector<std::string>& owned);
// The "song" field when it is a text (a view into the row).
std::optional<std::string_view> songOf(const PlainRow& row);
// A field when it holds a text (a view into the row).
std::optional<std::string_view> textField(const PlainRow& row, std::string_view name);

// A snapshot's rows by kind, in the snapshot's order, and by uuid within a
// kind: the plans look rows up by uuids they read from fields, tens of
// thousands of times, without building a RowId for each. Views into the
// snapshot, which must outlive it.
class SnapshotIndex {
    struct Kind;

public:
    using Entry = LibrarySnapshot::Entry;
    // One kind's rows, found once by name: a plan looks up the same few
    // kinds hundreds of thousands of times.
    using KindRef = const Kind*;

    // Only the kinds named in `kinds` are indexed when it is not empty.
    explicit SnapshotIndex(const LibrarySnapshot& snapshot, std::vector<std::string_view> kinds = {});

    // nullptr when the snapshot has no row of that kind (or it is not indexed).
    KindRef kind(std::string_view name) const;
    const std::vector<const Entry*>& rowsOf(std::string_view kind) const { return rowsOf(this->kind(kind)); }
    static const std::vector<const Entry*>& rowsOf(KindRef kind);
    const Entry* find(std::string_view kind, std::string_view uuid) const { return find(this->kind(kind), uuid); }
    static const Entry* find(KindRef kind, std::string_view uuid);
    const PlainRow* row(std::string_view kind, std::string_view uuid) const {
        const Entry* e = find(kind, uuid);
        return e ? &e->second : nullptr;
    }
    static const PlainRow* row(KindRef kind, std::string_view uuid) {
        const Entry* e = find(kind, uuid);
        return e ? &e->second : nullptr;
    }
    bool has(std::string_view kind, std::string_view uuid) const { return find(kind, uuid) != nullptr; }
    static bool has(KindRef kind, std::string_view uuid) { return find(kind, uuid) != nullptr; }
    const LibrarySnapshot& snapshot() const { return _snapshot; }
    // A row's place in the snapshot's rows, for bookkeeping in flat arrays.
    std::size_t positionOf(const Entry* e) const { return static_cast<std::size_t>(e - _snapshot.rows().data()); }

private:
    // Open addressing over the rows of one kind: lookups run hundreds of
    // thousands of times per plan, and node-based maps chase a pointer per step.
    // A slot holds the uuid's bytes beside its hash, so that a lookup
    // compares them without going through the row and its id; the hash is
    // the id's own, so that building reads no uuid's bytes.
    struct Slot {
        std::uint64_t hash = 0;
        const char* uuid = nullptr;
        std::size_t size = 0;
        const Entry* row = nullptr;  // nullptr: a free slot
    };
    struct Kind {
        std::string_view name;
        std::size_t nameHash = 0;  // RowId::kindHash of the name
        std::vector<const Entry*> rows;
        std::vector<Slot> slots;
    };

    const LibrarySnapshot& _snapshot;
    std::vector<Kind> _kinds;  // a handful: found by a short scan
};

// The rows under one natural key on one side: almost always a single one,
// held without an allocation (a plan groups tens of thousands of keys).
template <typename T>
class KeyedRows {
public:
    void push_back(T item) {
        if (_count++ == 0) {
            _first = item;
        } else {
            if (_count == 2) _all.push_back(_first);
            _all.push_back(item);
        }
    }
    std::size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    // Every row, in any order (the plans sort them).
    std::vector<T>& all() {
        if (_count == 1 && _all.empty()) _all.push_back(_first);
        return _all;
    }
    const T& only() const { return _first; }

private:
    T _first{};
    std::size_t _count = 0;
    std::vector<T> _all;
};

// Old uuid -> new uuid as views while a plan is made, in any order.
using UuidViewMap = FlatTextMap<std::string_view, std::string_view>;
using UuidViewSet = FlatTextSet<std::string_view>;
// The plan's map: the pairs in UTF-16 order of the old uuids.
UuidRenames toUuidRenames(const UuidViewMap& map);
// The same from pairs in any order, each old uuid once.
UuidRenames toUuidRenames(std::vector<std::pair<std::string_view, std::string_view>> pairs);

}  // namespace bramet::naturalkeys
