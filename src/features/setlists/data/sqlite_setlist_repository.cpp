#include "features/setlists/data/sqlite_setlist_repository.hpp"

#include <map>
#include <stdexcept>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/table_instance.hpp"
#include "core/utils/uuid.hpp"
#include "features/collections/data/collection_lookup.hpp"

namespace bramet {

namespace {

std::optional<std::string> optionalText(const ResultRow& row, std::string_view label) {
    const SqlValue* value = row.find(label);
    if (value == nullptr) return std::nullopt;
    if (auto* s = std::get_if<std::string>(value)) return *s;
    return std::nullopt;
}

std::optional<std::int64_t> setlistIdOf(DatabaseSession& session, const std::string& uuid) {
    auto rows = session.select("SELECT id FROM setlists WHERE uuid = ? AND deleted_at IS NULL", {uuid});
    if (rows.empty()) return std::nullopt;
    return rows.front().readInt("id");
}

SetlistItemKind kindOf(const std::optional<std::string>& stored) {
    if (stored == "pause") return SetlistItemKind::pause;
    if (stored == "note") return SetlistItemKind::note;
    return SetlistItemKind::song;
}

void touch(DatabaseSession& session, std::int64_t setlistId, const DateTime& now) {
    SetlistsTableCompanion form;
    form.updatedAt = now;
    session.update(tableOf<SetlistsTableTable>(), form, "id = ?", {setlistId});
}

const TableSet kSetlistTables{"setlists", "setlist_tag_links", "setlist_tags", "collections"};
const TableSet kItemTables{"setlist_items", "setlists", "scores", "songs"};

std::vector<SetlistItem> itemsWhere(DatabaseSession& session, std::string_view where,
                                    const std::vector<SqlValue>& args) {
    std::string sql =
        "SELECT i.uuid AS uuid, s.uuid AS setlist_uuid, sc.uuid AS score_uuid, i.sort_order AS sort_order, "
        "i.kind AS kind, i.label AS label, i.duration_sec AS duration_sec, i.transposition AS transposition, "
        "i.capo AS capo, i.notes AS notes FROM setlist_items i "
        "JOIN setlists s ON s.id = i.setlist_id AND s.deleted_at IS NULL "
        "LEFT JOIN scores sc ON sc.id = i.score_id "
        "LEFT JOIN songs so ON so.id = sc.song_id "
        "WHERE ";
    sql += where;
    sql += " AND (i.score_id IS NULL OR (sc.deleted_at IS NULL AND so.deleted_at IS NULL)) ORDER BY i.sort_order";
    std::vector<SetlistItem> items;
    for (const auto& row : session.select(sql, args)) {
        SetlistItem item;
        item.uuid = row.readText("uuid");
        item.setlistUuid = row.readText("setlist_uuid");
        item.scoreUuid = optionalText(row, "score_uuid").value_or("");
        item.sortOrder = static_cast<int>(row.readInt("sort_order"));
        item.kind = kindOf(optionalText(row, "kind"));
        item.label = optionalText(row, "label");
        if (auto* d = std::get_if<std::int64_t>(row.find("duration_sec"))) item.durationSec = static_cast<int>(*d);
        if (auto* t = std::get_if<std::int64_t>(row.find("transposition"))) item.transposition = static_cast<int>(*t);
        if (auto* c = std::get_if<std::int64_t>(row.find("capo"))) item.capo = static_cast<int>(*c);
        item.notes = optionalText(row, "notes");
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

SqliteSetlistRepository::SqliteSetlistRepository(AppDatabase& database, Clock clock, GMainContext* context)
    : _database(database), _clock(std::move(clock)), _context(context) {}

std::vector<Setlist> SqliteSetlistRepository::readSetlists(DatabaseSession& session) {
    auto rows = session.select(
        "SELECT s.uuid AS uuid, s.name AS name, s.description AS description, s.venue AS venue, "
        "s.is_archived AS is_archived, s.lyrics_only AS lyrics_only, s.cover_path AS cover_path, "
        "s.created_at AS created_at, s.updated_at AS updated_at, c.uuid AS collection_uuid, t.name AS tag_name "
        "FROM setlists s LEFT JOIN collections c ON c.id = s.collection_id "
        "LEFT JOIN setlist_tag_links l ON l.setlist_id = s.id "
        "LEFT JOIN setlist_tags t ON t.id = l.tag_id AND t.deleted_at IS NULL "
        "WHERE s.deleted_at IS NULL ORDER BY julianday(s.updated_at) DESC, s.uuid");
    std::vector<Setlist> out;
    std::map<std::string, std::size_t> seen;
    for (const auto& row : rows) {
        const std::string uuid = row.readText("uuid");
        auto [it, inserted] = seen.try_emplace(uuid, out.size());
        if (inserted) {
            Setlist s;
            s.uuid = uuid;
            s.name = row.readText("name");
            s.description = optionalText(row, "description");
            s.venue = optionalText(row, "venue");
            s.isArchived = row.readInt("is_archived") != 0;
            s.lyricsOnly = row.readInt("lyrics_only") != 0;
            s.coverPath = optionalText(row, "cover_path");
            s.collectionUuid = optionalText(row, "collection_uuid");
            s.createdAt = dateTimeFromSql(row.readText("created_at"));
            s.updatedAt = dateTimeFromSql(row.readText("updated_at"));
            out.push_back(std::move(s));
        }
        if (auto tag = optionalText(row, "tag_name")) out[it->second].tags.push_back(*tag);
    }
    return out;
}

std::vector<SetlistItem> SqliteSetlistRepository::readItems(DatabaseSession& session, const std::string& setlistUuid) {
    return itemsWhere(session, "s.uuid = ?", {setlistUuid});
}

Setlist SqliteSetlistRepository::createIn(DatabaseSession& session, const std::string& name,
                                          const CreateSetlistOptions& options, const DateTime& now) {
    return session.transaction([&] {
        Setlist setlist;
        setlist.uuid = options.uuid.value_or(newUuid());
        setlist.name = name;
        setlist.description = options.description;
        setlist.venue = options.venue;
        setlist.createdAt = now;
        setlist.updatedAt = now;
        std::optional<std::int64_t> collectionId;
        if (options.collectionUuid) {
            collectionId = CollectionLookup::liveCollectionId(session, *options.collectionUuid);
            if (collectionId) setlist.collectionUuid = options.collectionUuid;
        }
        if (!collectionId) {
            const auto current = CollectionLookup::currentCollectionRow(session);
            collectionId = current.id;
            setlist.collectionUuid = current.uuid;
        }
        SetlistsTableCompanion others;
        others.description = setlist.description;
        others.venue = setlist.venue;
        others.date = std::optional<DateTime>();
        others.isArchived = false;
        others.lyricsOnly = false;
        others.coverPath = std::optional<std::string>();
        others.deletedAt = std::optional<DateTime>();
        others.collectionId = *collectionId;
        session.upsert(tableOf<SetlistsTableTable>(),
                       SetlistsTableCompanion::insert(setlist.uuid, name, now, now, others), {"uuid"});
        // A setlist made again under an old uuid starts without folders.
        if (auto id = setlistIdOf(session, setlist.uuid)) {
            session.deleteWhere(tableOf<SetlistTagLinksTableTable>(), "setlist_id = ?", {*id});
        }
        return setlist;
    });
}

SetlistItem SqliteSetlistRepository::appendScoreIn(DatabaseSession& session, const std::string& setlistUuid,
                                                   const std::string& versionUuid, const DateTime& now) {
    const std::string itemUuid = newUuid();
    session.transaction([&] {
        auto setlistId = setlistIdOf(session, setlistUuid);
        auto scoreRows = session.select("SELECT id FROM scores WHERE uuid = ? AND deleted_at IS NULL", {versionUuid});
        if (!setlistId || scoreRows.empty()) {
            throw std::logic_error("Setlist " + setlistUuid + " or score " + versionUuid + " not found");
        }
        auto next = session.select("SELECT COALESCE(MAX(sort_order) + 1, 0) AS next FROM setlist_items WHERE setlist_id = ?",
                                   {*setlistId});
        SetlistItemsTableCompanion others;
        others.scoreId = std::optional<std::int64_t>(scoreRows.front().readInt("id"));
        session.insert(tableOf<SetlistItemsTableTable>(),
                       SetlistItemsTableCompanion::insert(itemUuid, *setlistId, next.front().readInt("next"), others));
        touch(session, *setlistId, now);
    });
    auto items = itemsWhere(session, "i.uuid = ?", {itemUuid});
    if (items.empty()) throw std::logic_error("Setlist entry " + itemUuid + " not found after insert");
    return items.front();
}

StreamSubscription SqliteSetlistRepository::watchSetlists(StreamListener<std::vector<Setlist>> listener) {
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::vector<Setlist>>(
        kSetlistTables, [](DatabaseSession& session) { return readSetlists(session); }, std::move(listener),
        WatchOptions{.context = _context}));
    return StreamSubscription([handle]() mutable { handle.reset(); });
}

StreamSubscription SqliteSetlistRepository::watchSetlistItems(std::string setlistUuid,
                                                              StreamListener<std::vector<SetlistItem>> listener) {
    auto handle = std::make_shared<WatchHandle>(_database.watch<std::vector<SetlistItem>>(
        kItemTables, [uuid = std::move(setlistUuid)](DatabaseSession& session) { return readItems(session, uuid); },
        std::move(listener), WatchOptions{.context = _context}));
    return StreamSubscription([handle]() mutable { handle.reset(); });
}

void SqliteSetlistRepository::createSetlist(std::string name, CreateSetlistOptions options,
                                            RepositoryDone<Setlist> done) {
    const DateTime now = _clock();
    _database.runThen([name = std::move(name), options = std::move(options), now](
                          DatabaseSession& session) { return createIn(session, name, options, now); },
                      std::move(done), _context);
}

void SqliteSetlistRepository::addScoreToSetlist(std::string setlistUuid, std::string versionUuid,
                                                RepositoryDone<SetlistItem> done) {
    const DateTime now = _clock();
    _database.runThen([setlistUuid = std::move(setlistUuid), versionUuid = std::move(versionUuid), now](
                          DatabaseSession& session) { return appendScoreIn(session, setlistUuid, versionUuid, now); },
                      std::move(done), _context);
}

}  // namespace bramet
