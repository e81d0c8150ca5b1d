// Round trips of the snapshot write over random libraries: a library made
// equal to another one's view reads back as that view, with no change marks,
// sound foreign keys and an intact file; writing the same view again
// changes nothing; and random edits of the source carry over in diff mode.
// BRAMET_SYNC_WRITER_ROUNDS raises the number of seeds (and libraries grow).

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "features/sync/data/file_blob_store.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "random_sync_library.hpp"
#include "snapshot_writer_test_support.hpp"

namespace bramet::test {
namespace {

// Here the value is the number of rounds itself: unset gives 3, 10 gives 10, and 0 or text that is
// no number gives 1.
int roundTripRounds() {
    const char* rounds = std::getenv("BRAMET_SYNC_WRITER_ROUNDS");
    return rounds ? std::max(1, std::atoi(rounds)) : 3;
}

// A library in its own database file over a blob store it only borrows. Both libraries of a round
// use the same store, so the texts in one library's view can be found when the other writes that
// view. The store must outlive this object.
class RoundTripLibrary {
public:
    explicit RoundTripLibrary(FileBlobStore& blobs) : _blobs(blobs) {}
    AppDatabase& db() { return *_db; }
    const std::filesystem::path& folder() const { return _file.folder(); }

    LibrarySnapshot read() {
        return _db->run([&](DatabaseSession& s) { return LibrarySnapshotReader(s, _blobs).read(); }).get();
    }
    // Passes no current snapshot and makes a new writer for each call, so no state is carried from
    // one write to the next in the writer object.
    ApplyReport apply(const LibrarySnapshot& target) {
        LibrarySnapshotWriter writer(*_db, _blobs);
        return _db->run([&](DatabaseSession& s) { return writer.applyIn(s, target, "0000000000000-00000-n1"); }).get();
    }
    void expectSound() {
        EXPECT_EQ(count(*_db, "SELECT COUNT(*) FROM sync_dirty"), 0);
        EXPECT_EQ(count(*_db, "SELECT COUNT(*) FROM sync_trigger_mute"), 0);
        EXPECT_TRUE(rows(*_db, "PRAGMA foreign_key_check").empty());
        EXPECT_EQ(std::get<std::string>(rows(*_db, "PRAGMA integrity_check").front().at(std::size_t{0})), "ok");
        // Local audio links can't be part of a target, because the validation refuses them. Their
        // count must therefore survive a write that replaces the rest of the library.
        EXPECT_EQ(count(*_db, "SELECT COUNT(*) FROM song_media_links WHERE kind = 'localAudio'"), _localAudio);
    }
    // Must run before the first apply, or expectSound compares with 0 or with a count the write
    // already touched.
    void rememberLocalAudio() { _localAudio = count(*_db, "SELECT COUNT(*) FROM song_media_links WHERE kind = 'localAudio'"); }

private:
    FileBlobStore& _blobs;
    LibraryFile _file;
    // Declared after _file because its initializer uses it; on destruction the database is closed
    // before _file goes.
    std::unique_ptr<AppDatabase> _db = _file.openMain();
    std::int64_t _localAudio = 0;
};

// Edits a library as a user on another device might: titles, keys, texts,
// settings, tags, links, item order, deletions and revivals.
void editRandomly(AppDatabase& db, std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<std::int64_t>(rng() % n); };
    db.run([&](DatabaseSession& s) {
          s.execute("UPDATE songs SET title = title || ' (edit)' WHERE id % 5 = ?", {pick(5)});
          s.execute("UPDATE scores SET musical_key = 'F#' WHERE id % 4 = ?", {pick(4)});
          // The search text is cleared with the same statement, so none made from the old text
          // stays beside the new one.
          s.execute("UPDATE scores SET text_raw_chord_pro = text_raw_chord_pro || '\n[C]more', search_text = NULL "
                    "WHERE content_type = 'text' AND id % 6 = ?",
                    {pick(6)});
          s.execute("UPDATE score_settings SET capo = ? WHERE score_id % 3 = 1", {pick(7)});
          s.execute("DELETE FROM song_tags WHERE song_id % 4 = ?", {pick(4)});
          // Pairs songs with tags by arithmetic: song 2 and tag 4 give 18 % 9 = 0, so they are
          // linked when 0 is drawn. OR IGNORE passes over pairs that survived the delete above.
          s.execute("INSERT OR IGNORE INTO song_tags (song_id, tag_id) SELECT s.id, t.id FROM songs s, tags t WHERE "
                    "(s.id * 7 + t.id) % 9 = ?",
                    {pick(9)});
          s.execute("UPDATE song_media_links SET label = 'Live take' WHERE id % 2 = ?", {pick(2)});
          // 7 and 13 share no factor, so orders 0 to 12 are shuffled without clashes: with a draw
          // of 0, the orders 0, 1, 2 become 0, 7, 1. Orders 13 apart, such as 1 and 14, end up
          // equal.
          s.execute("UPDATE setlist_items SET sort_order = (sort_order * 7 + ?) % 13", {pick(13)});
          s.execute("DELETE FROM setlist_items WHERE id % 9 = ?", {pick(9)});
          s.execute("UPDATE songs SET deleted_at = NULL WHERE deleted_at IS NOT NULL AND id % 2 = ?", {pick(2)});
          // Runs after the revival above, so these deletions are still in place at the end, even
          // for a song that was just revived.
          s.execute("UPDATE songs SET deleted_at = '2025-04-04T00:00:00.000Z' WHERE id % 13 = ?", {pick(13)});
          s.execute("UPDATE setlist_tags SET name = name || ' renamed' WHERE id % 2 = ?", {pick(2)});
          s.execute("UPDATE setlists SET deleted_at = NULL, venue = 'Hall' WHERE deleted_at IS NOT NULL");
      }).get();
}

TEST(LibrarySnapshotWriterRoundTripTest, ALibraryWrittenFromAnothersViewReadsBackAsThatView) {
    const int rounds = roundTripRounds();
    for (int round = 0; round < rounds; ++round) {
        const auto seed = static_cast<std::uint32_t>(1000 + round);
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir blobFolder;
        TempDir pdfs;
        // The callback answers nullopt to each request, so a text that the write finds did not
        // come from it.
        FileBlobStore blobs(blobFolder.path(), [](const std::string&, DatabaseSession*) -> std::optional<std::string> {
            return std::nullopt;
        });
        const int songs = 30 + 20 * round;
        RoundTripLibrary l1(blobs), l2(blobs);
        writeRandomLibrary(l1.db(), {.seed = seed, .songs = songs, .dataFolder = pdfs.path() / "l1"});
        writeRandomLibrary(l2.db(), {.seed = seed + 7919, .songs = songs + 5, .dataFolder = pdfs.path() / "l2"});
        // Marks left by filling the library would be counted by expectSound as if the write had
        // made them.
        execute(l1.db(), "DELETE FROM sync_dirty");
        l1.rememberLocalAudio();

        const auto target = l2.read();
        // Every kind is there: the property would hold trivially otherwise.
        std::set<std::string> kinds;
        for (const auto& [id, row] : target.rows()) kinds.insert(id.kind());
        // Ten kinds: collections, songs, versions, tags, song tags, media links, setlists, items,
        // folders and folder links.
        EXPECT_EQ(kinds.size(), 10u);
        EXPECT_GT(target.size(), static_cast<std::size_t>(songs * 3));
        auto first = l1.apply(target);
        EXPECT_TRUE(first.applied()) << first.toString();
        // l1 began with random content of its own, so equality also requires that its rows missing
        // from the target are gone from the view.
        EXPECT_EQ(l1.read(), target);
        l1.expectSound();

        auto second = l1.apply(target);
        EXPECT_EQ(second.toString(), "ApplyReport(+0 ~0 -0)");
        l1.expectSound();

        editRandomly(l2.db(), seed);
        const auto edited = l2.read();
        // If the random edits touched nothing visible, the third write would prove nothing, so the
        // round stops.
        ASSERT_NE(edited, target);
        auto third = l1.apply(edited);
        EXPECT_TRUE(third.applied());
        EXPECT_GT(third.changed + third.added + third.removed, 0);
        EXPECT_EQ(l1.read(), edited);
        l1.expectSound();
    }
}

}  // namespace
}  // namespace bramet::test
