// Collections, songs and tags as the snapshot write stores them: the
// default collection, the value readers' fallbacks, tags taking their pairs
// along, and unchanged rows left alone.

#include <gtest/gtest.h>

#include <fstream>

#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CollectionsSongsTagsWriterTest : public SnapshotWriterFixture {};

TEST_F(CollectionsSongsTagsWriterTest, TheDefaultCollectionStaysAndTakesSongsOfNoKnownCollection) {
    // A creation time that no target carries, so that a later overwrite would show.
    execute(*db, "UPDATE collections SET created_at = '2020-02-02T02:02:02.000Z' WHERE id = 1");
    TargetBuilder t;
    // Three ways to end up in the default collection, which is row 1: no collection named, the
    // default one named, and one that the target does not hold.
    t.song("s-none", "None").song("s-default", "Default", {{"collection", kWriterDefaultCollection}});
    t.song("s-gone", "Gone", {{"collection", "c-unknown"}});
    apply(t.build());
    // This target does not list the default collection either. Another collection would count as
    // dropped; this one must not be marked deleted.
    EXPECT_EQ(text("SELECT deleted_at FROM collections WHERE id = 1"), "<null>");
    for (const char* uuid : {"s-none", "s-default", "s-gone"}) {
        EXPECT_EQ(text("SELECT collection_id FROM songs WHERE uuid = ?", {std::string(uuid)}), "1") << uuid;
    }
    // A target that holds it with another creation time keeps the stored one.
    TargetBuilder again;
    // The name is taken over from the target while its createdAt is ignored, so the two fields of
    // one entry are treated differently.
    again.collection(kWriterDefaultCollection, {{"name", "Mine"}, {"createdAt", "1970-01-01T00:00:00.000Z"}});
    apply(again.build());
    EXPECT_EQ(text("SELECT created_at FROM collections WHERE id = 1"), "2020-02-02T02:02:02.000Z");
    EXPECT_EQ(text("SELECT name FROM collections WHERE id = 1"), "Mine");
}

// The two JSON values given to a collection, and the text expected in their columns afterwards.
struct CollectionValueCase {
    const char* name;
    JsonValue position;
    JsonValue numbered;
    std::string storedPosition;
    std::string storedNumbered;
};

class CollectionValueTest : public SnapshotWriterFixture, public ::testing::WithParamInterface<CollectionValueCase> {};

TEST_P(CollectionValueTest, ValuesOfTheWrongTypeFallBack) {
    TargetBuilder t;
    // The entry is given field by field, so values of the wrong JSON type reach the writer. It has
    // no createdAt, and the stored time is then that of the write.
    t.add("collection", "c-1", {{"name", "X"}, {"position", GetParam().position}, {"numbered", GetParam().numbered}});
    apply(t.build());
    EXPECT_EQ(text("SELECT position FROM collections WHERE uuid = 'c-1'"), GetParam().storedPosition);
    EXPECT_EQ(text("SELECT numbered FROM collections WHERE uuid = 'c-1'"), GetParam().storedNumbered);
    EXPECT_EQ(text("SELECT created_at FROM collections WHERE uuid = 'c-1'"), writeTimeText);
}

// A position counts if it is a whole number, so 2.0 is stored as 2, while 2.5 is not rounded, "2"
// is not parsed and 1e300 fits no integer: all three give 0. For numbered only a real true gives
// 1; the number 1 and the text "true" do not.
INSTANTIATE_TEST_SUITE_P(Cases, CollectionValueTest,
                         ::testing::Values(CollectionValueCase{"IntegralDouble", 2.0, true, "2", "1"},
                                           CollectionValueCase{"Fraction", 2.5, false, "0", "0"},
                                           CollectionValueCase{"Text", "2", 1, "0", "0"},
                                           CollectionValueCase{"TooLarge", 1e300, "true", "0", "0"},
                                           CollectionValueCase{"Null", nullptr, nullptr, "0", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The title and creation time given to a song, and what its row must hold afterwards.
struct SongValueCase {
    const char* name;
    JsonValue title;
    JsonValue createdAt;
    std::string storedTitle;
    std::string storedCreatedAt;
};

class SongValueTest : public SnapshotWriterFixture, public ::testing::WithParamInterface<SongValueCase> {};

TEST_P(SongValueTest, TitleAndCreationTimeFallBack) {
    TargetBuilder t;
    t.add("song", "s-1", {{"title", GetParam().title}, {"createdAt", GetParam().createdAt}, {"artist", 5}});
    apply(t.build());
    EXPECT_EQ(text("SELECT title FROM songs WHERE uuid = 's-1'"), GetParam().storedTitle);
    EXPECT_EQ(text("SELECT created_at FROM songs WHERE uuid = 's-1'"), GetParam().storedCreatedAt);
    // A number is no artist, and the column becomes null; a title of the wrong type becomes an
    // empty text instead.
    EXPECT_EQ(text("SELECT artist FROM songs WHERE uuid = 's-1'"), "<null>");
}

// Times are stored in UTC with milliseconds: 15:07:09.120 at +01:00 becomes 14:07:09.120Z. Text
// that is no date and a null both give the fallback time in the last column.
INSTANTIATE_TEST_SUITE_P(
    Cases, SongValueTest,
    ::testing::Values(SongValueCase{"Plain", "Song", "2024-03-05T14:07:09.120Z", "Song", "2024-03-05T14:07:09.120Z"},
                      SongValueCase{"OffsetTimeToUtc", "Song", "2024-03-05T15:07:09.120+01:00", "Song",
                                    "2024-03-05T14:07:09.120Z"},
                      SongValueCase{"NumberTitle", 42, "not a date", "", "2025-06-15T15:06:40.000Z"},
                      SongValueCase{"NullTime", "Song", nullptr, "Song", "2025-06-15T15:06:40.000Z"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollectionsSongsTagsWriterTest, ATagTheTargetDropsTakesItsPairsAlongAndCountsOnce) {
    TargetBuilder t;
    t.song("s-1", "A").song("s-2", "B").tag("t-1", "Rock").tag("t-2", "Folk");
    t.songTag("s-1", "t-1").songTag("s-2", "t-1").songTag("s-1", "t-2");
    apply(t.build());
    TargetBuilder next;
    // The second target leaves out t-1 and, with it, its pairs with s-1 and s-2; the pair of s-1
    // with t-2 remains.
    next.song("s-1", "A").song("s-2", "B").tag("t-2", "Folk").songTag("s-1", "t-2");
    auto report = apply(next.build());
    // One removal is reported, for the tag; the two pairs that went with it are not counted.
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~0 -1)");
    EXPECT_EQ(text("SELECT deleted_at FROM tags WHERE uuid = 't-1'"), writeTimeText);
    // The tag's row stays and is marked as deleted, while its pairs are really gone: three rows
    // have become one.
    EXPECT_EQ(number("SELECT COUNT(*) FROM song_tags"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM sync_dirty"), 0);
}

TEST_F(CollectionsSongsTagsWriterTest, AnUnchangedSongKeepsItsChangeTimeAndAChangedOneWritesOnlyItsColumns) {
    TargetBuilder t;
    t.song("s-1", "A", {{"artist", "X"}}).song("s-2", "B");
    apply(t.build());
    // Changed behind the writer's back: the row now differs from the state passed in below, so a
    // needless write to s-2 would show in its title or its time.
    execute(*db, "UPDATE songs SET updated_at = '2020-01-01T00:00:00.000Z', title = 'local' WHERE uuid = 's-2'");
    execute(*db, "UPDATE songs SET updated_at = '2020-01-01T00:00:00.000Z' WHERE uuid = 's-1'");
    auto cur = t.build();  // as if the reader still saw the old title of s-2
    TargetBuilder next;
    // Against that state, s-2 is the same and s-1 differs in its artist alone.
    next.song("s-1", "A", {{"artist", "Y"}}).song("s-2", "B");
    ApplyReport report;
    // The writer compares the target with the state it is given, not with the rows. For s-2 those
    // two agree, so the local title survives.
    auto writes = writesOf(next.build(), cur, &report);
    EXPECT_EQ(report.changed, 1);
    EXPECT_EQ(text("SELECT updated_at FROM songs WHERE uuid = 's-2'"), "2020-01-01T00:00:00.000Z");
    EXPECT_EQ(text("SELECT title FROM songs WHERE uuid = 's-2'"), "local");
    EXPECT_EQ(text("SELECT artist FROM songs WHERE uuid = 's-1'"), "Y");
    std::vector<std::string> songWrites;
    for (const auto& sql : writes) {
        // Catches the table name quoted or between spaces; song_tags matches neither form.
        if (sql.find("\"songs\"") != std::string::npos || sql.find(" songs ") != std::string::npos) songWrites.push_back(sql);
    }
    ASSERT_EQ(songWrites.size(), 1u) << songWrites[0] << " / " << songWrites.back();
    // The statement must name the changed column and leave out the title, which is the same on
    // both sides.
    EXPECT_EQ(songWrites[0].find("title"), std::string::npos) << songWrites[0];
    EXPECT_NE(songWrites[0].find("artist"), std::string::npos) << songWrites[0];
}

TEST_F(CollectionsSongsTagsWriterTest, ASongWhoseNewCoverIsMissingBlocksTheWriteAndKeepsItsPath) {
    TempDir dir;
    auto cover = dir.path() / "cover.jpg";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // they are hashed.
    std::ofstream(cover) << "jpeg bytes";
    auto key = fileBlobs.hashOfFile(cover);
    ASSERT_TRUE(key);
    TargetBuilder t;
    // The target names the cover by its content hash, while the row stores the path of the local
    // file with that content.
    t.song("s-1", "A", {{"cover", *key}});
    apply(t.build());
    EXPECT_EQ(text("SELECT cover_art_path FROM songs WHERE uuid = 's-1'"), cover.string());
    TargetBuilder next;
    // Has the length of a hash, but no file with such content was ever made known here.
    next.song("s-1", "A", {{"cover", std::string(64, 'b')}});
    auto report = apply(next.build());
    // The missing file stops the whole write, not just the cover, so the row keeps the path of the
    // old picture.
    EXPECT_FALSE(report.applied());
    EXPECT_EQ(text("SELECT cover_art_path FROM songs WHERE uuid = 's-1'"), cover.string());
}

}  // namespace
}  // namespace bramet::test
