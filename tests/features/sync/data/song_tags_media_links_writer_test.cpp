// Song tags and media links as the snapshot write stores them: pairs by
// their ids, links by song, kind and URL, duplicates and local audio left
// alone, songs outside the write untouched.

#include <gtest/gtest.h>

#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

// Adds helpers that work on the link table directly, so a test can set up rows no target has named
// and see exactly which rows remain.
class SongTagsMediaLinksWriterTest : public SnapshotWriterFixture {
protected:
    // Row ids are handed out by the database, so they are looked up by uuid. The song must have
    // been applied first.
    std::int64_t songId(const std::string& uuid) { return number("SELECT id FROM songs WHERE uuid = ?", {uuid}); }
    // Position 0 and this creation time equal the defaults of TargetBuilder::media, so against a
    // plain target link just the label can differ.
    void addLocalLink(const std::string& song, const std::string& kind, const std::string& url,
                      const std::string& label = "local") {
        execute(*db,
                "INSERT INTO song_media_links (song_id, kind, url, label, position, created_at) VALUES (?, ?, ?, ?, 0, "
                "'2025-01-01T00:00:00.000Z')",
                {songId(song), kind, url, label});
    }
    // One "kind url label;" per link in id order, with "-" for a null label. The coalesce also
    // keeps the std::get on text from throwing.
    std::string links(const std::string& song) {
        std::string out;
        for (const auto& row : rows(*db, "SELECT kind, url, coalesce(label, '-') FROM song_media_links WHERE song_id = ? "
                                         "ORDER BY id",
                                    {songId(song)})) {
            out += row.readText("kind") + " " + std::get<std::string>(row.at(1)) + " " +
                   std::get<std::string>(row.at(2)) + ";";
        }
        return out;
    }
};

TEST_F(SongTagsMediaLinksWriterTest, ASongOfTheWriteWithoutLinksKeepsOnlyItsLocalAudio) {
    TargetBuilder t;
    t.song("s-1", "A").media("s-1", "youtube", "https://y/1").media("s-1", "spotify", "https://s/1");
    apply(t.build());
    addLocalLink("s-1", "localAudio", "/home/me/a.mp3");
    TargetBuilder next;
    // The song must be named again: its presence is what puts its links within the write. The two
    // synced links go, and the local audio is neither removed nor counted.
    next.song("s-1", "A");
    auto report = apply(next.build());
    EXPECT_EQ(report.removed, 2);
    EXPECT_EQ(links("s-1"), "localAudio /home/me/a.mp3 local;");
}

TEST_F(SongTagsMediaLinksWriterTest, ASongOutsideTheWriteKeepsItsLinksAndPairs) {
    TargetBuilder t;
    t.song("s-1", "A").song("s-2", "B").tag("t-1", "Rock").songTag("s-2", "t-1").media("s-2", "youtube", "https://y/2");
    apply(t.build());
    TargetBuilder next;
    next.song("s-1", "A").tag("t-1", "Rock");
    apply(next.build());
    // Leaving s-2 out marks the song deleted at the write time, but its row stays, and so do its
    // tag pair and its link.
    EXPECT_EQ(text("SELECT deleted_at FROM songs WHERE uuid = 's-2'"), writeTimeText);
    EXPECT_EQ(number("SELECT COUNT(*) FROM song_tags"), 1);
    EXPECT_EQ(links("s-2"), "youtube https://y/2 -;");
}

TEST_F(SongTagsMediaLinksWriterTest, ANewUrlIsANewLinkAndTheOldOneGoes) {
    TargetBuilder t;
    t.song("s-1", "A").media("s-1", "youtube", "https://y/old", {{"label", "Live"}});
    apply(t.build());
    TargetBuilder next;
    next.song("s-1", "A").media("s-1", "youtube", "https://y/new", {{"label", "Live"}});
    auto report = apply(next.build());
    // The label is the same on both sides, yet nothing counts as changed: the id is made from the
    // URL, so this is one link added and one removed.
    EXPECT_EQ(report.toString(), "ApplyReport(+1 ~0 -1)");
    EXPECT_EQ(links("s-1"), "youtube https://y/new Live;");
}

// Both local rows have the same song, kind and URL and so match one target link. The row with the
// lower id takes the label "synced" and counts as the one change; the other keeps "second" and is
// not counted as removed.
TEST_F(SongTagsMediaLinksWriterTest, OfTwoEqualLocalLinksTheLowerIdIsComparedAndNeitherIsDeleted) {
    TargetBuilder t;
    t.song("s-1", "A");
    apply(t.build());
    addLocalLink("s-1", "youtube", "https://y/1", "first");
    addLocalLink("s-1", "youtube", "https://y/1", "second");
    TargetBuilder next;
    next.song("s-1", "A").media("s-1", "youtube", "https://y/1", {{"label", "synced"}});
    auto report = apply(next.build());
    EXPECT_EQ(report.toString(), "ApplyReport(+0 ~1 -0)");
    EXPECT_EQ(links("s-1"), "youtube https://y/1 synced;youtube https://y/1 second;");
}

TEST_F(SongTagsMediaLinksWriterTest, ALinkWithoutCreationTimeIsStampedOnEveryWrite) {
    TargetBuilder t;
    // The explicit null stops media() from filling in its default time, so the target really has
    // no creation time.
    t.song("s-1", "A").media("s-1", "other", "https://x", {{"createdAt", nullptr}});
    apply(t.build());
    EXPECT_EQ(text("SELECT created_at FROM song_media_links"), writeTimeText);
    writeTime = DateTime::fromMillisecondsSinceEpoch(1'760'000'000'000, true);
    // The same target is applied again. Its null differs from the time stored by the first write,
    // so the link counts as changed and gets the new time: 10,000,000 seconds later, from 15 June
    // 15:06:40 to 9 October 08:53:20.
    auto report = apply(t.build());
    EXPECT_EQ(report.changed, 1);
    EXPECT_EQ(text("SELECT created_at FROM song_media_links"), "2025-10-09T08:53:20.000Z");
}

TEST_F(SongTagsMediaLinksWriterTest, PairsFollowTheTargetAndPairsOfOtherTagsStay) {
    TargetBuilder t;
    t.song("s-1", "A").song("s-2", "B").tag("t-1", "Rock").tag("t-2", "Folk");
    t.songTag("s-1", "t-1").songTag("s-1", "t-2");
    apply(t.build());
    // A pair of a tag outside the write (a tombstone kept by this device).
    execute(*db, "INSERT INTO tags (uuid, name, color_index, deleted_at) VALUES ('t-old', 'Old', 0, "
                 "'2020-01-01T00:00:00.000Z')");
    execute(*db, "INSERT INTO song_tags (song_id, tag_id) SELECT ?, id FROM tags WHERE uuid = 't-old'", {songId("s-1")});
    TargetBuilder next;
    next.song("s-1", "A").song("s-2", "B").tag("t-1", "Rock").tag("t-2", "Folk");
    // Against the first target, s-1/t-1 goes, s-1/t-2 stays and both pairs of s-2 are new. They
    // are named t-2 first on purpose of the check below, which expects t-1 first.
    next.songTag("s-1", "t-2").songTag("s-2", "t-2").songTag("s-2", "t-1");
    ApplyReport report;
    // The current state passed in is the first target, which knows nothing of t-old. Its pair is
    // therefore not counted, and the total below is 4: one kept, one of t-old, two new.
    auto writes = writesOf(next.build(), t.build(), &report);
    EXPECT_EQ(report.toString(), "ApplyReport(+2 ~0 -1)");
    EXPECT_EQ(number("SELECT COUNT(*) FROM song_tags"), 4);
    // New pairs go in by song id, then tag id.
    std::vector<std::string> inserts;
    for (const auto& sql : writes) {
        if (sql.find("INSERT INTO \"song_tags\"") != std::string::npos) inserts.push_back(sql);
    }
    // One INSERT per pair, not one statement for both.
    EXPECT_EQ(inserts.size(), 2u);
    // Ordering by rowid shows the order of insertion: the two older pairs come first, so the new
    // ones are at index 2 and 3. The size is asserted before they are indexed.
    auto pairs = rows(*db, "SELECT s.uuid, t.uuid FROM song_tags st JOIN songs s ON s.id = st.song_id JOIN tags t ON "
                           "t.id = st.tag_id ORDER BY st.rowid");
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(std::get<std::string>(pairs[2].at(1)) + std::get<std::string>(pairs[3].at(1)), "t-1t-2");
}

}  // namespace
}  // namespace bramet::test
