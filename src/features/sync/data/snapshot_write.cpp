#include "features/sync/data/snapshot_write.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/utils/enum_names.hpp"
#include "core/domain/score_enums.hpp"
#include "features/sync/domain/blob_hashes.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_text.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "features/sync/domain/utf16_sort_key.hpp"

namespace bramet {

std::string snapshotWriteModeText(SnapshotWriteMode mode) {
    switch (mode) {
        case SnapshotWriteMode::insert:
            return "_Mode.insert";
        case SnapshotWriteMode::rewrite:
            return "_Mode.rewrite";
        case SnapshotWriteMode::diff:
            return "_Mode.diff";
    }
    return "_Mode.diff";
}

namespace snapshotvalues {

std::optional<std::string> text(const JsonValue* value) {
    if (!value || !value->isString()) return std::nullopt;
    return value->asString();
}

std::optional<std::int64_t> integer(const JsonValue* value) {
    if (!value) return std::nullopt;
    if (value->isInt()) return value->asInt();
    if (!value->isDouble()) return std::nullopt;
    const double d = value->asDouble();
    // 2^63 is the first double past the range: it and larger fall back too.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
}

bool boolean(const JsonValue* value) { return value && value->isBool() && value->asBool(); }

std::optional<DateTime> date(const JsonValue* value) {
    if (!value) return std::nullopt;
    return readIsoDate(*value);
}

std::vector<std::string> items(const JsonValue* value) {
    std::vector<std::string> out;
    if (!value || !value->isList()) return out;
    for (const auto& item : value->asList()) {
        if (item.isString()) out.push_back(item.asString());
    }
    return out;
}

}  // namespace snapshotvalues

namespace {

std::string valueForMessage(const JsonValue* value) {
    if (!value || value->isNull()) return "null";
    if (value->isString()) return value->asString();
    return jsonDiagnosticText(*value);
}

[[noreturn]] void refusePointer(const RowId& id, std::string_view field, std::string_view kind) {
    throw SyncArgumentError("target",
                            "'" + std::string(field) + "' non punta a una riga '" + std::string(kind) + "' dell'istantanea",
                            id.toString());
}

}  // namespace

SnapshotWrite::SnapshotWrite(DatabaseSession& s, const AppDatabase& db, const LibrarySnapshot& t, DateTime time,
                             const SnapshotWriterOptions& o)
    : session(s), database(db), target(t), writeTime(time), options(o) {}

void SnapshotWrite::validate() {
    const SyncSchema& schema = brametSyncSchema();
    // Grouped first, so that references are looked up without building a
    // row id each; the walk below still raises at the first offending row
    // in the target's order, as a single pass would.
    std::vector<const KindSchema*> kinds;
    kinds.reserve(target.size());
    for (const auto& [id, row] : target.rows()) {
        const KindSchema* kind = schema.find(id.kind());
        kinds.push_back(kind);
        if (!kind) continue;
        auto& group = _byKind[id.kind()];
        group.byUuid[id.uuid()] = &row;
        group.sorted.push_back({&id, &row});
    }
    auto names = [&](const JsonValue* value, const std::string& kind) {
        return value && value->isString() && targetRow(kind, value->asString()) != nullptr;
    };
    std::size_t at = 0;
    for (const auto& [id, row] : target.rows()) {
        const KindSchema* kind = kinds[at++];
        if (!kind) {
            throw SyncArgumentError("target", "il tipo '" + id.kind() + "' non è nello schema", id.toString());
        }
        for (const auto& [field, targetKind] : kind->requiredRefs()) {
            if (!names(row.field(field), targetKind)) refusePointer(id, field, targetKind);
        }
        for (const auto& [field, ref] : kind->conditionalRefs()) {
            const JsonValue* value = row.field(field);
            if (!value || value->isNull()) {
                const JsonValue* when = row.field(ref.whenField());
                if (!ref.isWhen(when ? *when : JsonValue())) continue;
            }
            if (!names(value, ref.targetKind())) refusePointer(id, field, ref.targetKind());
        }
    }
    for (const auto& [id, row] : target.rows()) {
        if (id.kind() != "score") continue;
        const JsonValue* type = row.field("contentType");
        if (!type || !type->isString() || !enumFromName<ScoreContentType>(type->asString())) {
            throw UnsupportedSyncValueException("contentType '" + valueForMessage(type) + "' della versione " + id.uuid());
        }
    }
    for (const auto& [id, row] : target.rows()) {
        if (id.kind() != "media_link") continue;
        const JsonValue* kind = row.field("kind");
        auto member = kind && kind->isString() ? enumFromName<ScoreMediaKind>(kind->asString()) : std::nullopt;
        if (!member || *member == ScoreMediaKind::localAudio) {
            throw UnsupportedSyncValueException("tipo di ascolto '" + valueForMessage(kind) + "' dell'ascolto " +
                                                id.uuid());
        }
        // A link is matched by its URL: one without a text cannot be filed.
        const JsonValue* url = row.field("url");
        if (!url || !url->isString()) {
            throw SyncArgumentError("target", "'url' non è un testo", id.toString());
        }
    }
    // Sort keys carry the first eight bytes beside them, so most comparisons
    // never reach the text; a target that comes in uuid order (a plain view
    // of a state) is only checked.
    for (auto& [kind, group] : _byKind) {
        std::vector<Utf16SortKey<TargetRow>> keys;
        keys.reserve(group.sorted.size());
        for (const auto& row : group.sorted) keys.emplace_back(row.id->uuid(), row);
        if (std::is_sorted(keys.begin(), keys.end())) continue;
        std::sort(keys.begin(), keys.end());
        for (std::size_t k = 0; k < keys.size(); ++k) group.sorted[k] = keys[k].payload;
    }
}

const std::vector<TargetRow>& SnapshotWrite::sortedRows(std::string_view kind) const {
    static const std::vector<TargetRow> none;
    auto found = _byKind.find(kind);
    return found == _byKind.end() ? none : found->second.sorted;
}

const PlainRow* SnapshotWrite::targetRow(std::string_view kind, std::string_view uuid) const {
    auto group = _byKind.find(kind);
    if (group == _byKind.end()) return nullptr;
    auto row = group->second.byUuid.find(uuid);
    return row == group->second.byUuid.end() ? nullptr : row->second;
}

void SnapshotWrite::loadLocalRows() {
    auto loadEntities = [&](const char* table, UuidMap<LocalRow>& into, bool withName) {
        std::string sql = std::string("SELECT id, uuid, deleted_at IS NOT NULL") + (withName ? ", name" : "") +
                          " FROM " + table;
        session.forEachRow(sql, {}, [&](const RowView& view) {
            LocalRow row;
            row.id = view.required<std::int64_t>(0, table, "id");
            row.deleted = view.required<std::int64_t>(2, table, "deleted_at") != 0;
            if (withName) row.name = std::string(view.textView(3).value_or(""));
            into.insert_or_assign(std::string(view.textView(1).value_or("")), std::move(row));
        });
    };
    loadEntities("collections", rawCollections, false);
    loadEntities("songs", rawSongs, false);
    loadEntities("scores", rawScores, false);
    loadEntities("tags", rawTags, false);
    loadEntities("setlists", rawSetlists, false);
    loadEntities("setlist_tags", rawSetlistTags, true);
    session.forEachRow("SELECT id, uuid, setlist_id, score_id, sort_order FROM setlist_items", {},
                       [&](const RowView& view) {
                           LocalItem item;
                           item.id = view.required<std::int64_t>(0, "setlist_items", "id");
                           item.setlistId = view.required<std::int64_t>(2, "setlist_items", "setlist_id");
                           item.scoreId = view.optional<std::int64_t>(3, "setlist_items", "score_id");
                           item.sortOrder = view.required<std::int64_t>(4, "setlist_items", "sort_order");
                           rawItems.insert_or_assign(std::string(view.textView(1).value_or("")), item);
                       });
    session.forEachRow(
        "SELECT score_id, transpose_offset, capo, bpm, preferred_accidentals, chord_notation FROM score_settings", {},
        [&](const RowView& view) {
            SyncedSettings s;
            s.transposeOffset = view.optional<std::int64_t>(1, "score_settings", "transpose_offset");
            s.capo = view.optional<std::int64_t>(2, "score_settings", "capo");
            s.bpm = view.optional<std::int64_t>(3, "score_settings", "bpm");
            s.preferredAccidentals = view.optional<std::string>(4, "score_settings", "preferred_accidentals");
            s.chordNotation = view.optional<std::string>(5, "score_settings", "chord_notation");
            rawSettings[view.required<std::int64_t>(0, "score_settings", "score_id")] = std::move(s);
        });
    session.forEachRow("SELECT song_id, tag_id FROM song_tags", {}, [&](const RowView& view) {
        rawSongTags.emplace(view.required<std::int64_t>(0, "song_tags", "song_id"),
                            view.required<std::int64_t>(1, "song_tags", "tag_id"));
    });
    session.forEachRow("SELECT setlist_id, tag_id FROM setlist_tag_links", {}, [&](const RowView& view) {
        rawSetlistTagLinks.emplace(view.required<std::int64_t>(0, "setlist_tag_links", "setlist_id"),
                                   view.required<std::int64_t>(1, "setlist_tag_links", "tag_id"));
    });
    session.forEachRow(
        "SELECT id, song_id, kind, url, label, position, created_at FROM song_media_links ORDER BY id", {},
        [&](const RowView& view) {
            LocalMediaLink link;
            link.id = view.required<std::int64_t>(0, "song_media_links", "id");
            link.songId = view.required<std::int64_t>(1, "song_media_links", "song_id");
            link.kind = view.required<std::string>(2, "song_media_links", "kind");
            link.url = view.required<std::string>(3, "song_media_links", "url");
            link.label = view.optional<std::string>(4, "song_media_links", "label");
            link.position = view.required<std::int64_t>(5, "song_media_links", "position");
            link.createdAt = view.required<DateTime>(6, "song_media_links", "created_at");
            rawMedia.push_back(std::move(link));
        });
}

SnapshotWriteMode SnapshotWrite::modeOf(const RowId& id, const LocalRow* local) const {
    if (!local) return SnapshotWriteMode::insert;
    if (local->deleted || !cur.contains(id)) return SnapshotWriteMode::rewrite;
    return SnapshotWriteMode::diff;
}

bool SnapshotWrite::fieldChanged(const RowId& id, SnapshotWriteMode mode, const PlainRow& row,
                                 std::string_view field) const {
    if (mode != SnapshotWriteMode::diff) return true;
    const PlainRow* before = cur.find(id);
    if (!before) return true;
    static const JsonValue null;
    const JsonValue* a = before->field(field);
    const JsonValue* b = row.field(field);
    return !jsonEquals(a ? *a : null, b ? *b : null);
}

bool SnapshotWrite::rowDiffers(const RowId& id, SnapshotWriteMode mode, const PlainRow& row) const {
    if (mode == SnapshotWriteMode::rewrite) return true;
    const PlainRow* before = cur.find(id);
    return !before || !(*before == row);
}

std::optional<std::string> SnapshotWrite::contentKeyOf(const PlainRow& row) {
    const JsonValue* type = row.field("contentType");
    if (type && type->isString() && type->asString() == "unloaded") return std::nullopt;
    return row.content();
}

bool SnapshotWrite::contentChanged(const RowId& id, SnapshotWriteMode mode, const PlainRow& row) const {
    if (mode != SnapshotWriteMode::diff) return true;
    const PlainRow* before = cur.find(id);
    if (!before) return true;
    static const JsonValue null;
    const JsonValue* a = before->field("contentType");
    const JsonValue* b = row.field("contentType");
    if (!jsonEquals(a ? *a : null, b ? *b : null)) return true;
    return before->content() != contentKeyOf(row);
}

std::int64_t SnapshotWrite::collectionIdFor(const JsonValue* field) const {
    auto uuid = snapshotvalues::text(field);
    if (!uuid) return 1;
    auto found = collectionIds.find(*uuid);
    return found == collectionIds.end() ? 1 : found->second;
}

std::optional<std::string> SnapshotWrite::pathOf(const JsonValue* field) const {
    return pathOfKey(snapshotvalues::text(field));
}

std::optional<std::string> SnapshotWrite::pathOfKey(const std::optional<std::string>& key) const {
    if (!key) return std::nullopt;
    auto found = _paths.find(*key);
    if (found == _paths.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> SnapshotWrite::textOf(const std::optional<std::string>& key) const {
    if (!key) return std::nullopt;
    auto found = _texts.find(*key);
    if (found == _texts.end()) return std::nullopt;
    return found->second;
}

void SnapshotWrite::lookUp(const RowId& id, const char* slot, const std::optional<std::string>& hash, bool asText,
                           const SnapshotWriterSources& sources) {
    if (!hash) return;
    auto& map = asText ? _texts : _paths;
    if (map.contains(*hash)) return;
    auto found = asText ? sources.textOfHash(*hash, session) : sources.pathOfHash(*hash);
    if (found) {
        map.emplace(*hash, std::move(*found));
        return;
    }
    missingHashes.insert(*hash);
    missing.push_back({id, slot, *hash});
}

void SnapshotWrite::resolveBlobs(const SnapshotWriterSources& sources) {
    // A hash found once is not asked for again, but every row that names a
    // missing one is listed: the caller corrects each slot.
    auto lookUpMissingAware = [&](const RowId& id, const char* slot, const std::optional<std::string>& hash,
                                  bool asText) {
        if (hash && missingHashes.contains(*hash)) {
            missing.push_back({id, slot, *hash});
            return;
        }
        lookUp(id, slot, hash, asText, sources);
    };
    for (const auto& [id, row] : sortedRows("score")) {
        auto local = rawScores.find(id->uuid());
        auto mode = modeOf(*id, local == rawScores.end() ? nullptr : &local->second);
        if (!contentChanged(*id, mode, *row)) continue;
        auto hashes = blobHashesOfRow(*row);
        lookUpMissingAware(*id, "content", hashes.text, true);
        for (const auto& file : hashes.files) lookUpMissingAware(*id, "content", file, false);
    }
    for (const char* kind : {"song", "setlist"}) {
        const auto& raw = std::string_view(kind) == "song" ? rawSongs : rawSetlists;
        for (const auto& [id, row] : sortedRows(kind)) {
            auto local = raw.find(id->uuid());
            auto mode = modeOf(*id, local == raw.end() ? nullptr : &local->second);
            if (!fieldChanged(*id, mode, *row, "cover")) continue;
            for (const auto& file : blobHashesOfRow(*row).files) lookUpMissingAware(*id, "cover", file, false);
        }
    }
}

}  // namespace bramet
