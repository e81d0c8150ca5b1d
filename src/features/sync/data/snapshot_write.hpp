#pragma once

// The working state of one snapshot write, shared by its per-kind steps: the
// target grouped by kind, the library as sync saw it before the write
// (`cur`), the local rows loaded once, the id maps each step fills for the
// later ones, the resolved blobs, the one write time and the counts. Lives
// for one call; worker thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/domain/date_time.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/domain/json_value.hpp"
#include "features/sync/domain/library_snapshot.hpp"

namespace bramet {

// How one target row is written (`_Mode`): inserted (no local row, not even
// a tombstone), rewritten whole (a tombstone, or a live row `cur` lacks), or
// compared field by field with `cur`.
enum class SnapshotWriteMode { insert, rewrite, diff };
// "_Mode.insert", "_Mode.rewrite", "_Mode.diff"
std::string snapshotWriteModeText(SnapshotWriteMode mode);

// The value readers of target fields. A value of another type reads as none
// (as false for booleans): it came from another device.
namespace snapshotvalues {
// `_s`: the text, else none.
std::optional<std::string> text(const JsonValue* value);
// `_i`: an integer, or a finite number without a fraction, else none.
std::optional<std::int64_t> integer(const JsonValue* value);
// `_b`: the boolean, else false.
bool boolean(const JsonValue* value);
// `_d`: a text that reads as an ISO-8601 date-time, as UTC; else none.
std::optional<DateTime> date(const JsonValue* value);
// `_list`: the texts of the "items" list, in order; empty when it is no list.
std::vector<std::string> items(const JsonValue* value);
}  // namespace snapshotvalues

struct SnapshotStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename V>
using UuidMap = std::unordered_map<std::string, V, SnapshotStringHash, std::equal_to<>>;
// Keyed by texts that outlive the map (the target's uuids, constants): a
// write of 50,000 rows copies none of them.
template <typename V>
using UuidViewMap = std::unordered_map<std::string_view, V, SnapshotStringHash, std::equal_to<>>;
using IdMap = UuidViewMap<std::int64_t>;
using IdPair = std::pair<std::int64_t, std::int64_t>;

// One target row of a kind, with what a step needs to write it.
struct TargetRow {
    const RowId* id;
    const PlainRow* row;
};

class SnapshotWrite {
public:
    // A local row of a kind with uuids and tombstones.
    struct LocalRow {
        std::int64_t id = 0;
        bool deleted = false;
        std::string name;  // setlist folders only
    };
    struct LocalItem {
        std::int64_t id = 0;
        std::int64_t setlistId = 0;
        std::optional<std::int64_t> scoreId;
        std::int64_t sortOrder = 0;
        std::string scoreUuid;  // loaded by a write of the differing rows only
    };
    // The five synced settings of a version.
    struct SyncedSettings {
        std::optional<std::int64_t> transposeOffset;
        std::optional<std::int64_t> capo;
        std::optional<std::int64_t> bpm;
        std::optional<std::string> preferredAccidentals;
        std::optional<std::string> chordNotation;
        friend bool operator==(const SyncedSettings&, const SyncedSettings&) = default;
    };
    struct LocalMediaLink {
        std::int64_t id = 0;
        std::int64_t songId = 0;
        std::string kind;
        std::string url;
        std::optional<std::string> label;
        std::int64_t position = 0;
        DateTime createdAt;
    };

    SnapshotWrite(DatabaseSession& session, const AppDatabase& database, const LibrarySnapshot& target,
                  DateTime writeTime, const SnapshotWriterOptions& options);

    DatabaseSession& session;
    const AppDatabase& database;
    const LibrarySnapshot& target;
    // Set once, after validation (a copy shares the snapshot's rows).
    LibrarySnapshot cur;
    const DateTime writeTime;
    const SnapshotWriterOptions& options;

    std::int64_t added = 0;
    std::int64_t changed = 0;
    std::int64_t removed = 0;

    // Validation: checks the target and groups it by kind. Throws
    // SyncArgumentError or UnsupportedSyncValueException.
    void validate();
    // One full read of each library table.
    void loadLocalRows();

    // With `cur` set: whether the write may work on the rows that differ
    // from `cur` alone, which gives the same tables as a whole write when
    // every live row of the library is one `cur` shows (its counts say so)
    // and the differences stay out of collections and folders. Then the
    // target's rows equal to `cur` are neither validated again (`cur` is a
    // sound snapshot; only the rows that name a row the target drops are),
    // nor walked by the steps, and only the local rows the differing ones
    // name are loaded. Throws as validate() does when it plans the write.
    bool planDifferingRowsOnly();
    // The local rows the differing rows touch (planDifferingRowsOnly);
    // false when a tombstone comes back, which needs a whole write.
    bool loadDifferingLocalRows();
    // Back to a whole write after a refused plan: validates and loads all.
    void writeEveryRowAfterAll();
    bool differingRowsOnly() const { return _differingOnly; }
    // Looks up the blobs of the rows whose blob-bearing column will be
    // written; the ones this device lacks go to `missing`.
    void resolveBlobs(const SnapshotWriterSources& sources);

    // The target rows of a kind in ascending uuid order (UTF-16 order, as on
    // every device).
    const std::vector<TargetRow>& sortedRows(std::string_view kind) const;
    // The target row of a kind and uuid, or nullptr.
    const PlainRow* targetRow(std::string_view kind, std::string_view uuid) const;
    bool targetHolds(std::string_view kind, std::string_view uuid) const { return targetRow(kind, uuid) != nullptr; }
    // `cur`'s row of that id, or nullptr.
    const PlainRow* curRow(const RowId& id) const { return cur.find(id); }

    // `_mode` of a kind with uuids and tombstones.
    SnapshotWriteMode modeOf(const RowId& id, const LocalRow* local) const;
    // `_changed`: insert and rewrite always; diff when `cur`'s value differs
    // (a missing field and null are the same).
    bool fieldChanged(const RowId& id, SnapshotWriteMode mode, const PlainRow& row, std::string_view field) const;
    // Whether a local row must be updated: rewritten, or `cur` lacks it or
    // holds it otherwise.
    bool rowDiffers(const RowId& id, SnapshotWriteMode mode, const PlainRow& row) const;
    // A version's content key as it is written (none for "unloaded").
    static std::optional<std::string> contentKeyOf(const PlainRow& row);
    // `_contentChanged`.
    bool contentChanged(const RowId& id, SnapshotWriteMode mode, const PlainRow& row) const;

    // The local id of a target row the steps name: the one its step
    // recorded, else (a row equal to `cur`) the stored one.
    std::int64_t idOf(const IdMap& ids, const char* table, std::string_view uuid);
    // The setlists whose items a write of the differing rows rewrites, in
    // uuid order, and all the target's items of those setlists.
    const std::vector<TargetRow>& itemSetlists() const;
    const std::vector<TargetRow>& itemRows() const;
    // The target's media links the media step weighs: all of them, or those
    // of the songs whose links differ, in the target's order.
    const std::vector<TargetRow>& mediaRows() const { return _mediaRows; }
    // Whether the target holds the song with that local id (media step).
    bool songInWrite(std::int64_t songId) const;

    // `_collectionIdFor`: the id of that collection in this write, else 1.
    std::int64_t collectionIdFor(const JsonValue* field);
    // `_pathOf`: the path resolved for a file field's key; none when none.
    std::optional<std::string> pathOf(const JsonValue* field) const;
    std::optional<std::string> textOf(const std::optional<std::string>& key) const;
    std::optional<std::string> pathOfKey(const std::optional<std::string>& key) const;

    void checkpoint(std::string_view step) const {
        if (options.checkpoint) options.checkpoint(step);
    }

    // Local rows as they stood before the write.
    UuidMap<LocalRow> rawCollections, rawSongs, rawScores, rawTags, rawSetlists, rawSetlistTags;
    UuidMap<LocalItem> rawItems;
    std::unordered_map<std::int64_t, SyncedSettings> rawSettings;
    std::set<IdPair> rawSongTags, rawSetlistTagLinks;
    std::vector<LocalMediaLink> rawMedia;  // by id ascending

    // uuid -> local id, filled by the step of each kind.
    IdMap collectionIds, songIds, tagIds, scoreIds, setlistIds, folderIds;

    std::vector<MissingBlob> missing;
    std::set<std::string> missingHashes;

private:
    struct KindRows {
        UuidViewMap<const PlainRow*> byUuid;
        std::vector<TargetRow> sorted;
    };
    void lookUp(const RowId& id, const char* slot, const std::optional<std::string>& hash, bool asText,
                const SnapshotWriterSources& sources);

    void validateRows(const std::vector<TargetRow>& rows);
    // The stored id of a uuid, tombstones included; none when none.
    std::optional<std::int64_t> storedId(const char* table, std::string_view uuid);
    void sortGroups();

    UuidMap<KindRows> _byKind;
    bool _differingOnly = false;
    // A write of the differing rows only: `cur`'s rows the target drops, by
    // kind; the songs whose links and setlists whose items are rewritten.
    UuidMap<std::vector<const RowId*>> _dropped;
    std::vector<std::string> _mediaSongs, _itemSetlistUuids;
    std::vector<TargetRow> _mediaRows, _itemSetlists, _itemRows;
    // The target's rows of the kinds whose owners a write of the differing
    // rows weighs whole, in the target's order.
    std::vector<TargetRow> _targetMedia, _targetItems, _targetSetlists;
    std::unordered_map<std::int64_t, bool> _songsInWrite;
    UuidMap<std::int64_t> _storedIds;  // "table\nuuid" -> id
    UuidMap<std::string> _texts;
    UuidMap<std::string> _paths;
};

}  // namespace bramet
