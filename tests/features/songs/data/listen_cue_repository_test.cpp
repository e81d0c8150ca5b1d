/*
 * Stores listen cues for a song version under a media address, reads them back by the version's
 * uuid, and clears those a song no longer needs. Each test builds its own Fixture with a fresh
 * library, adds songs through test::addSong, then calls get() on every repository result, so a
 * write is finished before the table is checked. Plain SQL runs beside the repository to count
 * rows and to plant cue text that a save would not write.
 */
#include "features/songs/data/listen_cue_repository.hpp"

#include <gtest/gtest.h>

#include "features/songs/data/repository_test_support.hpp"

namespace bramet {
namespace {

// Members are built in this order: the database opens from file, and repo takes a reference to
// that database. Moving a member up would use something not yet built.
struct Fixture {
    test::LibraryFile file;
    std::unique_ptr<AppDatabase> db = file.openMain();
    std::int64_t tick = 1'700'000'000'000;
    // The tick moves before it is read, so the first stamp is 1'700'000'001'000 and the next one
    // second later. The lambda captures this, so a Fixture must not be copied or moved.
    ListenCueRepository repo{*db, [this] { return test::utcTime(tick += 1000); }};

    std::int64_t count(const std::string& sql) { return test::count(*db, sql); }
    void exec(const std::string& sql, std::vector<SqlValue> args = {}) { test::execute(*db, sql, std::move(args)); }
};

const std::vector<ListenCue> kThree{{0, 1000, "Intro"}, {2, 5000, "Verse"}, {5, 9000, "Chorus"}};

TEST(ListenCueRepository, SaveReadOverwriteAndEmptyListDeletes) {
    Fixture f;
    auto [songId, versionId] = test::addSong(*f.db, "s1", "v1");
    f.repo.save(versionId, "https://y/1", kThree).get();
    auto map = f.repo.allForUuid("v1").get();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].first, "https://y/1");
    EXPECT_EQ(map[0].second, kThree);
    const auto firstStamp = f.db->run([](DatabaseSession& s) {
        return s.select("SELECT updated_at FROM listen_cues").front().readText("updated_at");
    }).get();

    // Same version and address as the first save, reached by uuid this time: the row is replaced,
    // so the count stays 1.
    f.repo.saveForUuid("v1", "https://y/1", {{1, 200, "New"}}).get();
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM listen_cues"), 1);
    map = f.repo.allForUuid("v1").get();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].second, (std::vector<ListenCue>{{1, 200, "New"}}));
    const auto secondStamp = f.db->run([](DatabaseSession& s) {
        return s.select("SELECT updated_at FROM listen_cues").front().readText("updated_at");
    }).get();
    // The stamps differ only because the clock steps on at each reading; a fixed clock would break
    // this check.
    EXPECT_NE(firstStamp, secondStamp);

    f.repo.save(versionId, "https://y/1", {}).get();
    EXPECT_TRUE(f.repo.allForUuid("v1").get().empty());
    // The map would also be empty for a stored "[]", so only the count proves that the row is
    // gone.
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM listen_cues"), 0);
}

TEST(ListenCueRepository, UnknownUuidAndUndecodableRowsGiveNothing) {
    Fixture f;
    auto [songId, versionId] = test::addSong(*f.db, "s1", "v1");
    f.repo.saveForUuid("nobody", "u", kThree).get();
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM listen_cues"), 0);
    EXPECT_TRUE(f.repo.allForUuid("nobody").get().empty());

    // Planted with SQL under bad0, bad1 and bad2, because saving an empty list deletes instead of
    // storing "[]".
    const char* stored[] = {"[]", "{not json", ""};
    int i = 0;
    for (const char* text : stored) {
        f.exec("INSERT INTO listen_cues (score_id, media_url, cues, updated_at) VALUES (?, ?, ?, "
               "'2025-01-01T00:00:00.000Z')",
               {SqlValue(versionId), SqlValue("bad" + std::to_string(i++)), SqlValue(std::string(text))});
    }
    // One readable row beside the three bad ones shows that they are skipped singly and do not
    // fail the whole read.
    f.repo.save(versionId, "good", kThree).get();
    auto map = f.repo.allForUuid("v1").get();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].first, "good");
}

TEST(ListenCueRepository, OrphanCleanupKeepsOnlyListedUrlsOfTheSongsVersions) {
    Fixture f;
    auto [songA, v1] = test::addSong(*f.db, "a", "a1");
    auto [songB, w1] = test::addSong(*f.db, "b", "b1");
    // A second version of song A needs its own insert, since addSong would create another song
    // with it.
    f.exec("INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at) VALUES ('a2', ?, 'text', "
           "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')",
           {SqlValue(songA)});
    const auto v2 = f.db->run([](DatabaseSession& s) {
        return s.select("SELECT id FROM scores WHERE uuid = 'a2'").front().readInt("id");
    }).get();
    for (auto id : {v1, v2, w1}) {
        f.repo.save(id, "keep", kThree).get();
        f.repo.save(id, "drop", kThree).get();
    }

    // Of the six rows, the "drop" rows of v1 and v2 go, which leaves four.
    f.db->run([songA = songA](DatabaseSession& s) { deleteListenCueOrphans(s, songA, {"keep"}); }).get();
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM listen_cues WHERE media_url = 'drop'"), 1);  // song B's
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM listen_cues WHERE media_url = 'keep'"), 3);

    // An empty list keeps nothing of song A: its two "keep" rows go and song B's two stay.
    f.db->run([songA = songA](DatabaseSession& s) { deleteListenCueOrphans(s, songA, {}); }).get();
    EXPECT_EQ(f.count("SELECT COUNT(*) AS n FROM listen_cues"), 2);
    EXPECT_EQ(f.repo.allForUuid("b1").get().size(), 2u);
}

}  // namespace
}  // namespace bramet
