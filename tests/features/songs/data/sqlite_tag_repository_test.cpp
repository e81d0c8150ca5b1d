/*
 * Checks the SQLite tag store: saving inserts or updates by uuid, deleting stamps deleted_at and
 * removes the song links, and a watcher receives the list again after a change. Reads go through
 * the repository, while raw SQL looks at the links and at the tombstones the repository hides. The
 * fixture opens the database before building the repository on it and uses await to turn callbacks
 * into blocking calls.
 */
#include "features/songs/data/sqlite_tag_repository.hpp"

#include <gtest/gtest.h>

#include "features/songs/data/repository_test_support.hpp"

namespace bramet {
namespace {

using test::await;

struct TagFixture {
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    SqliteTagRepository repo{*db};

    std::vector<Tag> all() {
        return await<std::vector<Tag>>([&](auto done) { repo.getAllTags(std::move(done)); });
    }
    void save(const Tag& tag) {
        await<std::monostate>([&](auto done) { repo.saveTag(tag, std::move(done)); });
    }
    void remove(const std::string& uuid) {
        await<std::monostate>([&](auto done) { repo.deleteTag(uuid, std::move(done)); });
    }
    std::int64_t count(const std::string& sql) { return test::count(*db, sql); }
};

TEST(SqliteTagRepository, SaveInsertsThenUpdatesByUuid) {
    TagFixture f;
    f.save({"t1", "Rock", 2});
    f.save({"t1", "Classic Rock", 5});
    EXPECT_EQ(f.all(), (std::vector<Tag>{{"t1", "Classic Rock", 5}}));
    // A raw count would also include a tombstone, so this shows that the second save changed the
    // row in place.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM tags"), 1);
}

TEST(SqliteTagRepository, DeleteUnlinksSongsStampsTombstoneAndWatchersSeeIt) {
    TagFixture f;
    f.save({"t1", "Rock", 2});
    f.save({"t2", "Jazz", 3});
    for (int i = 0; i < 3; ++i) {
        auto [songId, versionId] = test::addSong(*f.db, "s" + std::to_string(i), "v" + std::to_string(i));
        // Links the song to the tag directly in the table. get() waits for the insert, so all
        // three links exist before the delete.
        f.db->run([songId = songId](DatabaseSession& s) {
                s.execute("INSERT INTO song_tags (song_id, tag_id) SELECT ?, id FROM tags WHERE uuid = 't1'", {songId});
            }).get();
    }
    // Declared before watch and therefore destroyed after it, because the callback writes into
    // this vector by reference.
    std::vector<std::vector<Tag>> seen;
    auto watch = f.repo.watchTags([&](Outcome<std::vector<Tag>> o) { seen.push_back(o.value()); });
    // Waits for the initial list first, so that a later entry can be told apart as the answer to
    // the delete.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return seen.size() == 1; }));

    f.remove("t1");
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM song_tags"), 0);
    // Only the three links go; the songs themselves stay.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM songs"), 3);
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM tags WHERE uuid = 't1' AND deleted_at IS NOT NULL"), 1);
    // Accepts more than one further delivery and compares only the last list.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen.back(), (std::vector<Tag>{{"t2", "Jazz", 3}}));

    // A second delete changes nothing, not even the stamp.
    auto stamp = f.db->run([](DatabaseSession& s) {
                         return s.select("SELECT deleted_at FROM tags WHERE uuid = 't1'").front().readText("deleted_at");
                     }).get();
    f.remove("t1");
    EXPECT_EQ(f.db->run([](DatabaseSession& s) {
                      return s.select("SELECT deleted_at FROM tags WHERE uuid = 't1'").front().readText("deleted_at");
                  }).get(),
              stamp);
}

TEST(SqliteTagRepository, TombstonesAreHiddenAndSavingRevivesWithoutOldLinks) {
    TagFixture f;
    f.save({"t1", "Rock", 2});
    auto [songId, versionId] = test::addSong(*f.db, "s", "v");
    f.db->run([songId = songId](DatabaseSession& s) {
            // No WHERE is needed, as t1 is the only tag in the table.
            s.execute("INSERT INTO song_tags (song_id, tag_id) SELECT ?, id FROM tags", {songId});
        }).get();
    f.remove("t1");
    EXPECT_TRUE(f.all().empty());
    // Saving under the uuid of a tombstone makes the tag visible again with the new values, but
    // the link removed by the delete does not return.
    f.save({"t1", "Rock again", 1});
    EXPECT_EQ(f.all(), (std::vector<Tag>{{"t1", "Rock again", 1}}));
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM song_tags"), 0);
}

}  // namespace
}  // namespace bramet
