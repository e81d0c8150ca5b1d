/*
 * Stores tags and deletes them softly: a deleted tag keeps its row with deleted_at set, and
 * readLiveTags leaves such rows out for both the one-time read and the watch. Saving goes by uuid,
 * and deleting also removes the tag's links to songs.
 */
#include "features/songs/data/sqlite_tag_repository.hpp"

#include "core/data/database/table_instance.hpp"

namespace bramet {

// No order is asked for here, so callers that need one must sort.
std::vector<Tag> SqliteTagRepository::readLiveTags(DatabaseSession& session) {
    std::vector<Tag> out;
    for (const auto& row : session.selectAll(tableOf<TagsTableTable>(), "deleted_at IS NULL")) {
        out.push_back(SqliteTagRepository::toDomain(row));
    }
    return out;
}

void SqliteTagRepository::saveIn(DatabaseSession& session, const Tag& tag) {
    // Conflicts are resolved on uuid, since a Tag carries no row id: a known uuid updates its row,
    // a new one adds a row.
    session.upsert(tableOf<TagsTableTable>(), toCompanion(tag), {"uuid"});
}

SqliteTagRepository::SqliteTagRepository(AppDatabase& database, Clock clock, GMainContext* context)
    : _database(database), _clock(std::move(clock)), _context(context) {}

Tag SqliteTagRepository::toDomain(const TagRow& row) {
    return Tag{row.uuid, row.name, static_cast<int>(row.colorIndex)};
}

TagsTableCompanion SqliteTagRepository::toCompanion(const Tag& tag) {
    auto form = TagsTableCompanion::insert(tag.uuid, tag.name, tag.colorIndex);
    // Set explicitly to none so that the column is written as NULL: saving a tag whose uuid was
    // deleted makes it live again.
    form.deletedAt = std::optional<DateTime>();
    return form;
}

void SqliteTagRepository::getAllTags(Done<std::vector<Tag>> done) {
    _database.runThen(&readLiveTags, std::move(done), _context);
}

WatchHandle SqliteTagRepository::watchTags(Done<std::vector<Tag>> onTags) {
    WatchOptions options;
    options.context = _context;
    return _database.watch<std::vector<Tag>>({"tags"}, &readLiveTags, std::move(onTags), std::move(options));
}

void SqliteTagRepository::saveTag(Tag tag, Done<std::monostate> done) {
    _database.runThen([tag = std::move(tag)](DatabaseSession& session) { saveIn(session, tag); }, std::move(done),
                      _context);
}

void SqliteTagRepository::deleteTag(std::string uuid, Done<std::monostate> done) {
    auto now = _clock();
    _database.runThen(
        [uuid = std::move(uuid), now](DatabaseSession& session) {
            // Links and stamp change together, so a failure between them cannot leave a live tag
            // stripped of its songs.
            session.transaction([&] {
                auto row = session.selectSingle(tableOf<TagsTableTable>(), "uuid = ? AND deleted_at IS NULL", {uuid});
                // Unknown or already deleted: nothing changes, and an earlier deletion time stays.
                if (!row) return;
                const std::vector<SqlValue> id{SqlValue(row->id)};
                // The links are removed outright, so a tag saved again later comes back without
                // its songs.
                session.deleteWhere(tableOf<SongTagsTableTable>(), "tag_id = ?", id);
                // Only deletedAt is set in this form, which leaves the tag's name and colour as
                // they were.
                TagsTableCompanion stamp;
                stamp.deletedAt = std::optional<DateTime>(now);
                session.update(tableOf<TagsTableTable>(), stamp, "id = ?", id);
            });
        },
        std::move(done), _context);
}

}  // namespace bramet
