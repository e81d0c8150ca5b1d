#pragma once

// Helpers of the plain-view, stamping and promotion tests: readable failure
// output for snapshots, and plain rows that carry every field of their kind.

#include <ostream>
#include <string>

#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_schema.hpp"

namespace bramet {

inline void PrintTo(const LibrarySnapshot& snapshot, std::ostream* os) {
    *os << snapshot.toString() << " {";
    for (const auto& [id, row] : snapshot.rows()) *os << "\n  " << id.toString() << ": " << row.toString();
    *os << "}";
}

// The row with every schema field of its kind (null where `row` lacks it),
// as the library reader gives rows.
inline PlainRow completeRow(const std::string& kind, const PlainRow& row,
                            const SyncSchema& schema = brametSyncSchema()) {
    std::vector<PlainRow::Field> fields;
    for (const std::string& field : schema.find(kind)->fields()) {
        const JsonValue* v = row.field(field);
        fields.emplace_back(field, v ? *v : JsonValue());
    }
    return PlainRow(std::move(fields), row.content());
}

inline LibrarySnapshot completeSnapshot(const LibrarySnapshot& snapshot, const SyncSchema& schema = brametSyncSchema()) {
    std::vector<LibrarySnapshot::Entry> rows;
    for (const auto& [id, row] : snapshot.rows()) rows.emplace_back(id, completeRow(id.kind(), row, schema));
    return LibrarySnapshot(std::move(rows));
}

}  // namespace bramet
