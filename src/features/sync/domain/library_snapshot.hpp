#pragma once

// The library as sync sees it, without stamps: per row id, the field values
// and the content key. The engine's library reader and the plain view of a
// state both make snapshots; comparing them tells what changed. Immutable;
// copies share one map; any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/sync/domain/json_value.hpp"
#include "features/sync/domain/row_id_map.hpp"

namespace bramet {

class PlainRow {
public:
    using Field = JsonMember;

    PlainRow() = default;
    // Every value is frozen (a non-finite number is the argument error
    // "numero non finito"); a later field of a name met before replaces that
    // value in its place. An absent field and a null field differ.
    explicit PlainRow(std::vector<Field> fields, std::optional<std::string> content = std::nullopt);
    // For builders whose values are frozen already (registers' values) under
    // names known to be unique (a kind's fields): the plain view of a large
    // state makes tens of thousands of rows.
    static PlainRow trusted(std::vector<Field> fields, std::optional<std::string> content);

    const std::vector<Field>& fields() const { return _fields; }
    // The value of a field, or nullptr when absent.
    const JsonValue* field(std::string_view name) const;
    const std::optional<std::string>& content() const { return _content; }

    // Equal contents and jsonEquals field maps (in any order).
    friend bool operator==(const PlainRow& a, const PlainRow& b);
    std::size_t hash() const;
    // "PlainRow(<canonical JSON of the fields>, content: <content or null>)"
    std::string toString() const;

private:
    std::vector<Field> _fields;
    std::optional<std::string> _content;
};

// A batch lookup fetches a row's fields and content ahead of comparing it.
inline void prefetchRowValue(const PlainRow& row) {
    __builtin_prefetch(row.fields().data());
    if (row.content()) __builtin_prefetch(row.content()->data());
}

using PlainRowMap = RowIdMap<PlainRow>;

class LibrarySnapshot {
public:
    using Entry = PlainRowMap::Entry;

    LibrarySnapshot();
    // A later entry of an id met before replaces that row in its place.
    explicit LibrarySnapshot(std::vector<Entry> rows);
    explicit LibrarySnapshot(PlainRowMap rows);

    std::size_t size() const { return _rows->size(); }
    bool isEmpty() const { return _rows->empty(); }
    const std::vector<Entry>& rows() const { return _rows->entries(); }
    const PlainRowMap& rowMap() const { return *_rows; }
    const PlainRow* find(const RowId& id) const { return _rows->find(id); }
    bool contains(const RowId& id) const { return _rows->contains(id); }

    // The same ids with equal rows, in any order.
    friend bool operator==(const LibrarySnapshot& a, const LibrarySnapshot& b);
    // Independent of order.
    std::size_t hash() const;
    // "LibrarySnapshot(<n> righe)"
    std::string toString() const;

private:
    std::shared_ptr<const PlainRowMap> _rows;
};

}  // namespace bramet
