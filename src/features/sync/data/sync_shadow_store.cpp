#include "features/sync/data/sync_shadow_store.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/data/database/large_write_cache.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/domain/blob_hashes.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_state_codec.hpp"
#include "features/sync/domain/sync_text.hpp"

namespace bramet {

namespace {

// The uuids of each kind, kinds in the order they first appear.
std::vector<std::pair<std::string, std::vector<std::string>>> shadowIdsByKind(const std::vector<RowId>& ids) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::unordered_map<std::string, std::size_t> at;
    for (const RowId& id : ids) {
        auto [it, fresh] = at.try_emplace(id.kind(), groups.size());
        if (fresh) groups.emplace_back(id.kind(), std::vector<std::string>{});
        groups[it->second].second.push_back(id.uuid());
    }
    return groups;
}

// "?,?,…" for n parameters.
std::string shadowPlaceholders(std::size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) out.push_back(',');
        out.push_back('?');
    }
    return out;
}

// Calls `each` with the kind and every slice of at most kSliceSize uuids.
template <typename F>
void forShadowSlices(const std::vector<RowId>& ids, F&& each) {
    for (const auto& [kind, uuids] : shadowIdsByKind(ids)) {
        for (std::size_t from = 0; from < uuids.size(); from += SyncShadowStore::kSliceSize) {
            const std::size_t to = std::min(uuids.size(), from + SyncShadowStore::kSliceSize);
            std::vector<SqlValue> args;
            args.reserve(to - from + 1);
            args.emplace_back(kind);
            for (std::size_t k = from; k < to; ++k) args.emplace_back(uuids[k]);
            each(kind, to - from, std::move(args));
        }
    }
}

// A stored row text decoded; a text that does not read fails naming its row.
std::pair<RowId, SyncRow> decodeShadowRow(SyncStateCodec::RowTextReader& reader, std::string_view kind,
                                          std::string_view uuid, std::string_view text) {
    try {
        return reader.read(text);
    } catch (const SyncFormatError& e) {
        throw SyncFormatError(e.message(), RowId(std::string(kind), std::string(uuid)).toString(), e.offset());
    }
}

// The parsed "blobs" column: it is written by this store only, so anything
// but an object is a damaged shadow.
JsonValue parseShadowBlobs(std::string_view text) {
    JsonValue value = parseSyncJson(text);
    if (!value.isMap()) throw SyncFormatError("blobs: non è un oggetto", std::string(text));
    return value;
}

template <typename F>
void forEachShadowBlobKey(const JsonValue& blobs, F&& each) {
    if (const JsonValue* text = blobs.find("text"); text && text->isString()) each(std::string(text->asString()));
    if (const JsonValue* files = blobs.find("files"); files && files->isList()) {
        for (const JsonValue& file : files->asList()) {
            if (file.isString()) each(std::string(file.asString()));
        }
    }
}

std::string shadowSqlText(std::string_view text) { return std::string(text); }

// The place of each row of a map by its kind and uuid, for rows met as
// texts read from the tables: looked up in the map's own slots (no RowId is
// built and no second index made), with the hash of the kind kept while
// rows of one kind go by.
class ShadowRowIndex {
public:
    explicit ShadowRowIndex(const SyncRowMap& rows) : _rows(rows) {}
    std::optional<std::size_t> find(std::string_view kind, std::string_view uuid) const {
        if (kind != _kind) {
            _kind.assign(kind);
            _kindHash = RowId::kindHash(kind);
        }
        const std::int64_t at = _rows.positionOf(_kindHash, kind, uuid);
        if (at < 0) return std::nullopt;
        return static_cast<std::size_t>(at);
    }

private:
    const SyncRowMap& _rows;
    mutable std::string _kind;
    mutable std::size_t _kindHash = RowId::kindHash({});
};

void shadowInsertRef(DatabaseSession& session, const RowId& from, const std::string& field, const RowId& to) {
    session.execute(
        "INSERT OR REPLACE INTO sync_shadow_refs (kind, uuid, field, target_kind, target_uuid) VALUES (?, ?, ?, ?, ?)",
        {SqlValue(from.kind()), SqlValue(from.uuid()), SqlValue(field), SqlValue(to.kind()), SqlValue(to.uuid())});
}

}  // namespace

std::string ShadowRef::toString() const {
    return "ShadowRef(" + from.toString() + "." + field + " -> " + to.toString() + ")";
}

AppDatabase& SyncShadowStore::database() const {
    if (!_database) throw std::logic_error("SyncShadowStore: nessun database per le operazioni asincrone");
    return *_database;
}

std::optional<std::string> SyncShadowStore::blobsOf(const RowId& id, const SyncRow& row) const {
    const KindSchema* kind = _schema->find(id.kind());
    if (!kind || !isAlive(row)) return std::nullopt;
    const Reg* contentType = row.field("contentType");
    const Reg* cover = row.field("cover");
    std::optional<std::string> content;
    if (kind->hasContent()) {
        if (const ContentHead* head = primaryHead(row)) content = head->content();
    }
    const PlainRow plain = PlainRow::trusted(
        {{"contentType", contentType ? contentType->value() : JsonValue()}, {"cover", cover ? cover->value() : JsonValue()}},
        std::move(content));
    const RowBlobHashes hashes = blobHashesOfRow(plain);
    if (!hashes.text && hashes.files.empty()) return std::nullopt;
    std::vector<std::string_view> files(hashes.files.begin(), hashes.files.end());
    std::sort(files.begin(), files.end(), synctext::Utf16Less{});
    std::string out = "{\"text\":";
    if (hashes.text) {
        canonicalJsonStringInto(out, *hashes.text);
    } else {
        out += "null";
    }
    out += ",\"files\":[";
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (k > 0) out.push_back(',');
        canonicalJsonStringInto(out, files[k]);
    }
    out += "]}";
    return out;
}

std::vector<std::pair<std::string, RowId>> SyncShadowStore::refsOfRow(const RowId& id, const SyncRow& row) const {
    std::vector<std::pair<std::string, RowId>> refs;
    const KindSchema* kind = _schema->find(id.kind());
    if (!kind) return refs;
    // One reference per field: the table's key is (kind, uuid, field).
    auto add = [&](const std::string& field, const std::string& targetKind) {
        for (const auto& ref : refs) {
            if (ref.first == field) return;
        }
        const Reg* reg = row.field(field);
        if (!reg || !reg->value().isString()) return;
        refs.emplace_back(field, RowId(targetKind, std::string(reg->value().asString())));
    };
    for (const auto& [field, target] : kind->requiredRefs()) add(field, target);
    for (const auto& [field, ref] : kind->conditionalRefs()) add(field, ref.targetKind());
    for (const auto& [parentKind, parent] : _schema->kinds()) {
        for (const ListFieldSpec& list : parent.lists()) {
            if (list.childKind == id.kind()) add(list.parentField, parentKind);
        }
    }
    return refs;
}

std::int64_t SyncShadowStore::seq(DatabaseSession& session) const {
    const auto rows = session.select("SELECT shadow_seq AS s FROM sync_local_state WHERE id = 1");
    return rows.empty() ? 0 : rows.front().readInt("s");
}

std::int64_t SyncShadowStore::count(DatabaseSession& session) const {
    const auto rows = session.select("SELECT COUNT(*) AS n FROM sync_shadow_rows");
    return rows.empty() ? 0 : rows.front().readInt("n");
}

SyncShadowFootprint SyncShadowStore::footprint(DatabaseSession& session) const {
    // A byte length of a text reads no text.
    const auto rows = session.select("SELECT COUNT(*) AS n, COALESCE(SUM(seq), 0) AS s, "
                                     "COALESCE(SUM(LENGTH(CAST(row AS BLOB))), 0) AS b FROM sync_shadow_rows");
    return SyncShadowFootprint{rows.front().readInt("n"), rows.front().readInt("s"), rows.front().readInt("b")};
}

bool SyncShadowStore::exists(DatabaseSession& session) const {
    const auto rows = session.select("SELECT last_hlc IS NOT NULL AS stamped FROM sync_local_state WHERE id = 1");
    if (!rows.empty() && rows.front().readInt("stamped") != 0) return true;
    return !session.select("SELECT 1 AS one FROM sync_shadow_rows LIMIT 1").empty();
}

std::int64_t SyncShadowStore::bumpSeq(DatabaseSession& session) const {
    const std::int64_t next = seq(session) + 1;
    // "id" is the rowid: left out, a new row would be added beside row 1.
    session.execute("INSERT INTO sync_local_state (id, shadow_seq) VALUES (1, ?) "
                    "ON CONFLICT (id) DO UPDATE SET shadow_seq = excluded.shadow_seq",
                    {SqlValue(next)});
    return next;
}

void SyncShadowStore::writeRow(DatabaseSession& session, const RowId& id, const SyncRow& row, std::string text,
                               std::int64_t seqNumber) const {
    static constexpr std::string_view kInsertRow =
        "INSERT OR REPLACE INTO sync_shadow_rows (kind, uuid, alive, seq, blobs, row) VALUES (?, ?, ?, ?, ?, ?)";
    const auto blobs = blobsOf(id, row);
    session.execute(kInsertRow, {SqlValue(id.kind()), SqlValue(id.uuid()), SqlValue(std::int64_t(isAlive(row) ? 1 : 0)),
                                 SqlValue(seqNumber), blobs ? SqlValue(*blobs) : SqlValue(SqlNull{}),
                                 SqlValue(std::move(text))});
    for (const auto& [field, to] : refsOfRow(id, row)) shadowInsertRef(session, id, field, to);
}

template <typename F>
void SyncShadowStore::inWriteTransaction(DatabaseSession& session, F&& body) const {
    if (_joinOpenTransaction && session.inTransaction()) {
        body();
        return;
    }
    session.transaction(std::forward<F>(body));
}

void SyncShadowStore::saveRows(DatabaseSession& session, const SyncRowMap& rows) const {
    if (rows.empty()) return;
    // Saved rows lie anywhere in the table, each on pages of its own (its
    // record, its place in the numbers' index, its references): a few hundred
    // of them already overflow the connection's usual cache, which would
    // spill dirty pages into the log and read them back.
    constexpr std::size_t kShadowPagesPerSavedRow = 4;
    const LargeWriteCache cache(session, rows.size() * kShadowPagesPerSavedRow);
    const auto& entries = rows.entries();
    const ShadowRowIndex byKey(rows);
    inWriteTransaction(session, [&] {
        const std::int64_t next = bumpSeq(session);
        std::vector<RowId> ids;
        ids.reserve(entries.size());
        for (const auto& entry : entries) ids.push_back(entry.first);
        // The references each row should have; the stored ones that match are
        // struck off, the others go: a field that no longer names a row must
        // lose its old reference, and an unchanged one costs no write.
        std::vector<std::vector<std::pair<std::string, RowId>>> wanted;
        wanted.reserve(entries.size());
        for (const auto& [id, row] : entries) wanted.push_back(refsOfRow(id, *row));
        std::vector<std::array<std::string, 3>> staleRefs;
        forShadowSlices(ids, [&](const std::string& kind, std::size_t n, std::vector<SqlValue> args) {
            session.forEachRow(
                "SELECT uuid, field, target_kind, target_uuid FROM sync_shadow_refs WHERE kind = ? AND uuid IN (" +
                    shadowPlaceholders(n) + ")",
                args, [&](const RowView& view) {
                    const std::string_view uuid = *view.textView(0);
                    const std::string_view field = *view.textView(1);
                    if (const auto k = byKey.find(kind, uuid)) {
                        auto& refs = wanted[*k];
                        const std::string_view targetKind = *view.textView(2);
                        const std::string_view targetUuid = *view.textView(3);
                        const auto match = std::find_if(refs.begin(), refs.end(), [&](const auto& ref) {
                            return ref.first == field && ref.second.kind() == targetKind &&
                                   ref.second.uuid() == targetUuid;
                        });
                        if (match != refs.end()) {
                            refs.erase(match);
                            return;
                        }
                    }
                    staleRefs.push_back({kind, std::string(uuid), std::string(field)});
                });
        });
        for (const auto& [kind, uuid, field] : staleRefs) {
            session.execute("DELETE FROM sync_shadow_refs WHERE kind = ? AND uuid = ? AND field = ?",
                            {SqlValue(kind), SqlValue(uuid), SqlValue(field)});
        }
        // A stored row is updated where it lies: a replacement would take it
        // out of the table and its key's index and put it back at the end.
        static constexpr std::string_view kUpsertRow =
            "INSERT INTO sync_shadow_rows (kind, uuid, alive, seq, blobs, row) VALUES (?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (kind, uuid) DO UPDATE SET alive = excluded.alive, seq = excluded.seq, "
            "blobs = excluded.blobs, row = excluded.row";
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto& [id, row] = entries[k];
            const auto blobs = blobsOf(id, *row);
            session.execute(kUpsertRow, {SqlValue(id.kind()), SqlValue(id.uuid()),
                                         SqlValue(std::int64_t(isAlive(*row) ? 1 : 0)), SqlValue(next),
                                         blobs ? SqlValue(*blobs) : SqlValue(SqlNull{}),
                                         SqlValue(SyncStateCodec::encodeRow(id, *row))});
            for (const auto& [field, to] : wanted[k]) shadowInsertRef(session, id, field, to);
        }
    });
}

void SyncShadowStore::replaceAll(DatabaseSession& session, const SyncState& state) const {
    // The shadow becomes exactly the state, as if both tables were emptied
    // and every row written under the new number, except that a row whose
    // stored text is already the new one is left as it is, with the number
    // of the write that last changed it: a full pass mostly stores what is
    // there, and rewriting every record (each page of 60 MB for 50,000 rows,
    // in the log and again at the checkpoint) would cost seconds for
    // nothing. The stored rows are read in the table's own order and met
    // through an index of the new ones, so no text is held twice; a changed
    // row is updated where it lies (a replacement would take it out of the
    // table and both its indexes and put it back at the end), and of its
    // references only those that differ are written.
    const auto& rows = state.rows();
    const ShadowRowIndex byKey(state.rowMap());
    const auto indexOf = [&](std::string_view kind, std::string_view uuid) { return byKey.find(kind, uuid); };
    const LargeWriteCache cache(session, rows.size());
    inWriteTransaction(session, [&] {
        const std::int64_t next = bumpSeq(session);
        enum class Fate : std::uint8_t { fresh, changed, same };
        std::vector<Fate> fates(rows.size(), Fate::fresh);
        // (rowid, row) of the changed rows, in the table's order, with their texts.
        std::vector<std::pair<std::int64_t, std::size_t>> changed;
        std::vector<std::string> texts;
        std::vector<std::int64_t> staleRows;
        session.forEachRow("SELECT rowid, kind, uuid, row FROM sync_shadow_rows", {}, [&](const RowView& view) {
            const std::int64_t rowid = view.required<std::int64_t>(0, "sync_shadow_rows", "rowid");
            const auto k = indexOf(*view.textView(1), *view.textView(2));
            if (!k) {
                staleRows.push_back(rowid);
                return;
            }
            std::string text = SyncStateCodec::encodeRow(rows[*k].first, *rows[*k].second);
            if (text == *view.textView(3)) {
                fates[*k] = Fate::same;
                return;
            }
            fates[*k] = Fate::changed;
            changed.emplace_back(rowid, *k);
            texts.push_back(std::move(text));
        });

        // The references a changed row should have; those already stored
        // are struck off as the stored ones go by.
        std::unordered_map<std::size_t, std::vector<std::pair<std::string, RowId>>> wanted;
        wanted.reserve(changed.size());
        for (const auto& [rowid, k] : changed) wanted.emplace(k, refsOfRow(rows[k].first, *rows[k].second));
        // Stored references of rows that are gone, changed or never were.
        std::vector<std::array<std::string, 3>> staleRefs;
        session.forEachRow(
            "SELECT kind, uuid, field, target_kind, target_uuid FROM sync_shadow_refs", {}, [&](const RowView& view) {
                const std::string_view kind = *view.textView(0);
                const std::string_view uuid = *view.textView(1);
                const std::string_view field = *view.textView(2);
                const auto k = indexOf(kind, uuid);
                if (k && fates[*k] == Fate::same) return;
                if (k && fates[*k] == Fate::changed) {
                    auto& refs = wanted.at(*k);
                    const std::string_view targetKind = *view.textView(3);
                    const std::string_view targetUuid = *view.textView(4);
                    const auto match = std::find_if(refs.begin(), refs.end(), [&](const auto& ref) {
                        return ref.first == field && ref.second.kind() == targetKind && ref.second.uuid() == targetUuid;
                    });
                    if (match != refs.end()) {
                        refs.erase(match);
                        return;
                    }
                }
                staleRefs.push_back({std::string(kind), std::string(uuid), std::string(field)});
            });

        for (std::int64_t rowid : staleRows) {
            session.execute("DELETE FROM sync_shadow_rows WHERE rowid = ?", {SqlValue(rowid)});
        }
        for (const auto& [kind, uuid, field] : staleRefs) {
            session.execute("DELETE FROM sync_shadow_refs WHERE kind = ? AND uuid = ? AND field = ?",
                            {SqlValue(kind), SqlValue(uuid), SqlValue(field)});
        }
        for (std::size_t c = 0; c < changed.size(); ++c) {
            const auto [rowid, k] = changed[c];
            const RowId& id = rows[k].first;
            const auto blobs = blobsOf(id, *rows[k].second);
            session.execute("UPDATE sync_shadow_rows SET alive = ?, seq = ?, blobs = ?, row = ? WHERE rowid = ?",
                            {SqlValue(std::int64_t(isAlive(*rows[k].second) ? 1 : 0)), SqlValue(next),
                             blobs ? SqlValue(*blobs) : SqlValue(SqlNull{}), SqlValue(std::move(texts[c])),
                             SqlValue(rowid)});
            for (const auto& [field, to] : wanted.at(k)) shadowInsertRef(session, id, field, to);
        }

        // New rows in the order of the key (bytes of kind, then of uuid),
        // so the key's index grows at its end where it can.
        std::vector<std::size_t> fresh;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            if (fates[k] == Fate::fresh) fresh.push_back(k);
        }
        std::sort(fresh.begin(), fresh.end(), [&](std::size_t a, std::size_t b) {
            const int byKind = rows[a].first.kind().compare(rows[b].first.kind());
            return byKind < 0 || (byKind == 0 && rows[a].first.uuid().compare(rows[b].first.uuid()) < 0);
        });
        for (std::size_t k : fresh) {
            const RowId& id = rows[k].first;
            writeRow(session, id, *rows[k].second, SyncStateCodec::encodeRow(id, *rows[k].second), next);
        }
    });
}

SyncState SyncShadowStore::loadAll(DatabaseSession& session) const {
    SyncStateCodec::RowTextReader reader;
    std::vector<SyncState::Entry> entries;
    session.forEachRow("SELECT kind, uuid, row FROM sync_shadow_rows", {}, [&](const RowView& view) {
        auto [id, row] = decodeShadowRow(reader, *view.textView(0), *view.textView(1), *view.textView(2));
        entries.emplace_back(std::move(id), std::make_shared<const SyncRow>(std::move(row)));
    });
    return SyncState(std::move(entries));
}

SyncRowMap SyncShadowStore::loadRows(DatabaseSession& session, const std::vector<RowId>& ids) const {
    SyncStateCodec::RowTextReader reader;
    SyncRowMap out;
    forShadowSlices(ids, [&](const std::string&, std::size_t n, std::vector<SqlValue> args) {
        session.forEachRow("SELECT kind, uuid, row FROM sync_shadow_rows WHERE kind = ? AND uuid IN (" +
                               shadowPlaceholders(n) + ")",
                           args, [&](const RowView& view) {
                               auto [id, row] =
                                   decodeShadowRow(reader, *view.textView(0), *view.textView(1), *view.textView(2));
                               out.insertOrAssign(std::move(id), std::make_shared<const SyncRow>(std::move(row)));
                           });
    });
    return out;
}

std::vector<ShadowRef> SyncShadowStore::refsOf(DatabaseSession& session, const std::vector<RowId>& ids) const {
    std::vector<ShadowRef> out;
    forShadowSlices(ids, [&](const std::string&, std::size_t n, std::vector<SqlValue> args) {
        session.forEachRow("SELECT kind, uuid, field, target_kind, target_uuid FROM sync_shadow_refs "
                           "WHERE kind = ? AND uuid IN (" +
                               shadowPlaceholders(n) + ")",
                           args, [&](const RowView& view) {
                               out.push_back(ShadowRef{
                                   RowId(shadowSqlText(*view.textView(0)), shadowSqlText(*view.textView(1))),
                                   shadowSqlText(*view.textView(2)),
                                   RowId(shadowSqlText(*view.textView(3)), shadowSqlText(*view.textView(4)))});
                           });
    });
    return out;
}

std::vector<ShadowRef> SyncShadowStore::refsTo(DatabaseSession& session, const std::vector<RowId>& targets,
                                               ShadowRefsFrom from) const {
    std::vector<ShadowRef> out;
    const std::string head = std::string("SELECT r.kind AS k, r.uuid AS u, r.field AS f, r.target_uuid AS tu "
                                         "FROM sync_shadow_refs r ") +
                             (from == ShadowRefsFrom::aliveRows
                                  ? "JOIN sync_shadow_rows s ON s.kind = r.kind AND s.uuid = r.uuid AND s.alive = 1 "
                                  : "") +
                             "WHERE r.target_kind = ? AND r.target_uuid IN (";
    forShadowSlices(targets, [&](const std::string& kind, std::size_t n, std::vector<SqlValue> args) {
        session.forEachRow(head + shadowPlaceholders(n) + ")", args, [&](const RowView& view) {
            out.push_back(ShadowRef{RowId(shadowSqlText(*view.textView(0)), shadowSqlText(*view.textView(1))),
                                    shadowSqlText(*view.textView(2)),
                                    RowId(kind, shadowSqlText(*view.textView(3)))});
        });
    });
    return out;
}

std::set<RowId> SyncShadowStore::aliveRowsNaming(DatabaseSession& session, const std::set<std::string>& keys) const {
    std::set<RowId> out;
    if (keys.empty()) return out;
    session.forEachRow("SELECT kind, uuid, blobs FROM sync_shadow_rows WHERE alive = 1 AND blobs IS NOT NULL", {},
                       [&](const RowView& view) {
                           bool names = false;
                           forEachShadowBlobKey(parseShadowBlobs(*view.textView(2)), [&](const std::string& key) {
                               names = names || keys.contains(key);
                           });
                           if (names) out.emplace(shadowSqlText(*view.textView(0)), shadowSqlText(*view.textView(1)));
                       });
    return out;
}

std::set<std::string> SyncShadowStore::aliveBlobHashes(DatabaseSession& session) const {
    std::set<std::string> out;
    session.forEachRow("SELECT blobs FROM sync_shadow_rows WHERE alive = 1 AND blobs IS NOT NULL", {},
                       [&](const RowView& view) {
                           forEachShadowBlobKey(parseShadowBlobs(*view.textView(0)),
                                                [&](const std::string& key) { out.insert(key); });
                       });
    return out;
}

std::string SyncShadowStore::assembleText(DatabaseSession& session, const std::optional<SyncDeviceInfo>& device,
                                          const ForgottenMap& forgotten) const {
    // The codec's file of no rows ends in "]}": the rows go in between.
    std::string out = SyncStateCodec::assemble({}, device, forgotten);
    out.resize(out.size() - 2);
    const std::size_t headerSize = out.size();
    {
        // The exact size first, so the text is never copied into a larger
        // buffer on the way (a byte length of a text reads no text).
        const auto size = session.select(
            "SELECT COUNT(*) AS n, COALESCE(SUM(LENGTH(CAST(row AS BLOB))), 0) AS bytes FROM sync_shadow_rows");
        out.reserve(headerSize + static_cast<std::size_t>(size.front().readInt("bytes") + size.front().readInt("n")) + 2);
    }
    // SQLite sorts texts by their bytes, which is the UTF-16 order of the
    // row ids unless characters above U+FFFF meet ones from U+E000 up. The
    // texts are joined as they stream by, so the file is built once; should
    // two neighbours come out of UTF-16 order, it is built again sorted.
    bool inOrder = true;
    std::string lastKind, lastUuid;
    bool first = true;
    session.forEachRow("SELECT kind, uuid, row FROM sync_shadow_rows ORDER BY kind, uuid", {}, [&](const RowView& view) {
        if (!inOrder) return;
        const std::string_view kind = *view.textView(0);
        const std::string_view uuid = *view.textView(1);
        if (!first) {
            const int byKind = synctext::compareUtf16(lastKind, kind);
            if (byKind > 0 || (byKind == 0 && synctext::compareUtf16(lastUuid, uuid) > 0)) {
                inOrder = false;
                return;
            }
            out.push_back(',');
        }
        first = false;
        lastKind.assign(kind);
        lastUuid.assign(uuid);
        out.append(*view.textView(2));
    });
    if (inOrder) {
        out += "]}";
        return out;
    }
    out.clear();
    out.shrink_to_fit();
    struct Stored {
        RowId id;
        std::string text;
    };
    std::vector<Stored> stored;
    session.forEachRow("SELECT kind, uuid, row FROM sync_shadow_rows", {}, [&](const RowView& view) {
        stored.push_back(Stored{RowId(shadowSqlText(*view.textView(0)), shadowSqlText(*view.textView(1))),
                                shadowSqlText(*view.textView(2))});
    });
    std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) { return a.id.compareTo(b.id) < 0; });
    std::vector<std::string> texts;
    texts.reserve(stored.size());
    for (Stored& s : stored) texts.push_back(std::move(s.text));
    stored.clear();
    return SyncStateCodec::assemble(texts, device, forgotten);
}

void SyncShadowStore::migrateLegacyIfNeeded(DatabaseSession& session) const {
    const auto rows = session.select("SELECT shadow, last_hlc FROM sync_local_state WHERE id = 1");
    if (rows.empty() || isNull(rows.front().at("shadow"))) return;
    // Decoded before anything is written: a shadow that does not read stays.
    const SyncState legacy = SyncStateCodec::decode(rows.front().readText("shadow"));
    inWriteTransaction(session, [&] {
        replaceAll(session, legacy);
        const SqlValue& storedHlc = rows.front().at("last_hlc");
        std::optional<Hlc> last;
        if (!isNull(storedHlc)) last = Hlc::parse(std::get<std::string>(storedHlc));
        auto raise = [&](const Hlc& stamp) {
            if (!last || stamp.compareTo(*last) > 0) last = stamp;
        };
        for (const auto& [id, row] : legacy.rows()) {
            for (const auto& [name, reg] : row->fields()) raise(reg.hlc());
            for (const ContentHead& head : row->heads()) raise(head.hlc());
        }
        session.execute("UPDATE sync_local_state SET shadow = NULL, last_hlc = ?, needs_full = 1 WHERE id = 1",
                        {last ? SqlValue(last->toString()) : SqlValue(SqlNull{})});
    });
}

Task<SyncState> SyncShadowStore::loadAll() const {
    return syncDatabaseTask(database(), [self = *this](DatabaseSession& s) { return self.loadAll(s); });
}

Task<SyncRowMap> SyncShadowStore::loadRows(std::vector<RowId> ids) const {
    return syncDatabaseTask(database(),
                            [self = *this, ids = std::move(ids)](DatabaseSession& s) { return self.loadRows(s, ids); });
}

Task<void> SyncShadowStore::saveRows(SyncRowMap rows) const {
    return syncDatabaseTask(database(),
                            [self = *this, rows = std::move(rows)](DatabaseSession& s) { self.saveRows(s, rows); });
}

Task<void> SyncShadowStore::replaceAll(SyncState state) const {
    return syncDatabaseTask(database(),
                            [self = *this, state = std::move(state)](DatabaseSession& s) { self.replaceAll(s, state); });
}

Task<std::int64_t> SyncShadowStore::seq() const {
    return syncDatabaseTask(database(), [self = *this](DatabaseSession& s) { return self.seq(s); });
}

Task<std::int64_t> SyncShadowStore::count() const {
    return syncDatabaseTask(database(), [self = *this](DatabaseSession& s) { return self.count(s); });
}

Task<bool> SyncShadowStore::exists() const {
    return syncDatabaseTask(database(), [self = *this](DatabaseSession& s) { return self.exists(s); });
}

Task<std::string> SyncShadowStore::assembleText(std::optional<SyncDeviceInfo> device, ForgottenMap forgotten) const {
    return syncDatabaseTask(database(), [self = *this, device = std::move(device),
                                         forgotten = std::move(forgotten)](DatabaseSession& s) {
        return self.assembleText(s, device, forgotten);
    });
}

Task<std::vector<ShadowRef>> SyncShadowStore::refsOf(std::vector<RowId> ids) const {
    return syncDatabaseTask(database(),
                            [self = *this, ids = std::move(ids)](DatabaseSession& s) { return self.refsOf(s, ids); });
}

Task<std::vector<ShadowRef>> SyncShadowStore::refsTo(std::vector<RowId> targets, ShadowRefsFrom from) const {
    return syncDatabaseTask(database(), [self = *this, targets = std::move(targets), from](DatabaseSession& s) {
        return self.refsTo(s, targets, from);
    });
}

Task<std::set<RowId>> SyncShadowStore::aliveRowsNaming(std::set<std::string> keys) const {
    return syncDatabaseTask(database(), [self = *this, keys = std::move(keys)](DatabaseSession& s) {
        return self.aliveRowsNaming(s, keys);
    });
}

Task<std::set<std::string>> SyncShadowStore::aliveBlobHashes() const {
    return syncDatabaseTask(database(), [self = *this](DatabaseSession& s) { return self.aliveBlobHashes(s); });
}

Task<void> SyncShadowStore::migrateLegacyIfNeeded() const {
    return syncDatabaseTask(database(), [self = *this](DatabaseSession& s) { self.migrateLegacyIfNeeded(s); });
}

}  // namespace bramet
