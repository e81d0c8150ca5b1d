#pragma once

// TagRepository over the main database. Main thread only.

#include "core/data/database/app_database.hpp"
#include "features/songs/data/tag_repository.hpp"

namespace bramet {

class SqliteTagRepository final : public TagRepository {
public:
    using Clock = std::function<DateTime()>;

    explicit SqliteTagRepository(AppDatabase& database, Clock clock = &DateTime::nowLocal,
                                 GMainContext* context = nullptr);

    void getAllTags(Done<std::vector<Tag>> done) override;
    WatchHandle watchTags(Done<std::vector<Tag>> onTags) override;
    void saveTag(Tag tag, Done<std::monostate> done) override;
    void deleteTag(std::string uuid, Done<std::monostate> done) override;

    static Tag toDomain(const TagRow& row);
    // Worker side, inside the caller's work.
    static std::vector<Tag> readLiveTags(DatabaseSession& session);
    static void saveIn(DatabaseSession& session, const Tag& tag);
    // uuid, name and colour present, deleted_at present as NULL, id absent.
    static TagsTableCompanion toCompanion(const Tag& tag);

private:
    AppDatabase& _database;
    Clock _clock;
    GMainContext* _context;
};

}  // namespace bramet
