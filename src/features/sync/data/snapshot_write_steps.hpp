#pragma once

// The steps every kind with uuids and tombstones shares in a snapshot write:
// each target row in uuid order is inserted, or updated by id with the
// columns whose fields changed when it differs from `cur` (a tombstone is
// revived and rewritten whole); then every live local row the write does not
// hold is soft-deleted. Worker thread only.

#include <optional>

#include "core/domain/date_time.hpp"
#include "features/sync/data/snapshot_write.hpp"

namespace bramet {

// `build(companion, id, row, mode)` fills the synced columns that change;
// the uuid, `deleted_at` (none) and, where the table has it, `updated_at`
// are added here.
template <typename Table, typename Build>
void writeRowsOfKind(SnapshotWrite& write, const Table& table, std::string_view kind,
                     const UuidMap<SnapshotWrite::LocalRow>& raw, IdMap& ids, bool hasUpdatedAt,
                     Build&& build) {
    ids.reserve(write.sortedRows(kind).size() + 1);
    for (const auto& [id, row] : write.sortedRows(kind)) {
        auto local = raw.find(id->uuid());
        const SnapshotWrite::LocalRow* localRow = local == raw.end() ? nullptr : &local->second;
        const auto mode = write.modeOf(*id, localRow);
        if (localRow && !write.rowDiffers(*id, mode, *row)) {
            ids.insert_or_assign(id->uuid(), localRow->id);
            continue;
        }
        typename Table::Companion columns;
        build(columns, *id, *row, mode);
        if constexpr (requires { columns.updatedAt; }) {
            if (hasUpdatedAt) columns.updatedAt = write.writeTime;
        }
        columns.deletedAt = std::optional<DateTime>();
        if (!localRow) {
            columns.uuid = id->uuid();
            ids.insert_or_assign(id->uuid(), write.session.insert(table, columns));
            ++write.added;
        } else {
            ids.insert_or_assign(id->uuid(), localRow->id);
            write.session.update(table, columns, "id = ?", {localRow->id});
            ++write.changed;
        }
    }
}

// Soft-deletes each live local row whose uuid the write does not hold;
// `before(localId)` runs first (the links that go with a tag, folder or
// setlist).
template <typename Table, typename Before>
void softDeleteRowsNotWritten(SnapshotWrite& write, const Table& table, const UuidMap<SnapshotWrite::LocalRow>& raw,
                              const IdMap& ids, bool hasUpdatedAt, Before&& before) {
    for (const auto& [uuid, local] : raw) {
        if (local.deleted || ids.contains(uuid)) continue;
        before(local.id);
        typename Table::Companion columns;
        columns.deletedAt = std::optional<DateTime>(write.writeTime);
        if constexpr (requires { columns.updatedAt; }) {
            if (hasUpdatedAt) columns.updatedAt = write.writeTime;
        }
        write.session.update(table, columns, "id = ?", {local.id});
        ++write.removed;
    }
}

template <typename Table>
void softDeleteRowsNotWritten(SnapshotWrite& write, const Table& table, const UuidMap<SnapshotWrite::LocalRow>& raw,
                              const IdMap& ids, bool hasUpdatedAt) {
    softDeleteRowsNotWritten(write, table, raw, ids, hasUpdatedAt, [](std::int64_t) {});
}

}  // namespace bramet
